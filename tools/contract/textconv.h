#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 <-> wide text. wchar_t is UTF-16 on Windows and UTF-32 elsewhere.

std::string ToUtf8(std::wstring_view text);

// Decodes strictly: nullopt for bytes that are not well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
std::optional<std::wstring> FromUtf8(std::string_view bytes);

// Whether FromUtf8 would accept the bytes, without decoding them.
bool IsUtf8(std::string_view bytes);

// File names on POSIX are bytes, which need not be UTF-8. WidePath decodes them byte for byte:
// what is well-formed UTF-8 as its characters, every other byte b as the code unit 0xDC00 + b
// (a lone low surrogate, which decoded text never holds). PathBytes gives the same bytes
// back; ToUtf8 shows each such byte as U+FFFD.
std::wstring WidePath(std::string_view bytes);
std::string PathBytes(std::wstring_view path);

// Appends one code point; a surrogate or a value above U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string &out, char32_t codePoint);
