#pragma once

#include <string>

// Loads a GIF (its first frame) and saves it as a JPEG at the encoder's
// default quality. Transparent pixels become white: the picture sits on a page.
// False when the picture cannot be read or the JPEG cannot be written.
bool SaveGifAsJpeg(const std::wstring &gifPath, const std::wstring &jpegPath);
