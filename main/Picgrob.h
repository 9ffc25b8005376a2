// Picgrob.h — the whole interactive program: start-up order, title screen, dialogue, picture,
// selection and end (the title screen and its font are in main/Title.h).
#pragma once

#include <cstdint>
#include <string_view>

// The program from start-up to its end; returns the exit code (it ends by EndProgram).
int RunPicgrob();

// The main program body after start-up (title, dialogue, graphics, selection, end).
void MainProgram();

// Position from 1 of the last ch in text, 0 when it does not occur.
int16_t LastCharPos(char ch, std::string_view text);
