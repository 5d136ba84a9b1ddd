#pragma once

namespace m2h {

// Whether some installed font draws the character, as fontconfig lists the fonts: those the
// renderer falls back to. The list is read once, at the first question.
bool someFontDraws(char32_t c);

} // namespace m2h
