#pragma once

#include <string>

// The OEM byte (code page 866) that the platform's own translation gives for
// each Windows-1251 byte, written out independently of the program's table.
unsigned char expectedoem(unsigned char ansi);

// Every byte but NUL, 0x01 to 0xFF in order: each Windows-1251 character once.
std::string everyansibyte();
