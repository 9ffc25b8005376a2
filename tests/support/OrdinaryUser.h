// OrdinaryUser.h — test support: running a piece of a test as an ordinary user, so that
// permission bits count even when the suite runs as root (as CI does).
#pragma once

#include <functional>
#include <string>

// In a child process: drops to the user nobody when running as root; false when it cannot.
bool BecomeOrdinaryUser();

// Runs `body` in a child process as an ordinary user and gives the text it returns, or a text
// saying what went wrong ("could not become nobody", "the child died of signal N", ...).
std::string AsOrdinaryUser(const std::function<std::string()>& body);
