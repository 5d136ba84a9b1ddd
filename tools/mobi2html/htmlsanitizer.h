#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace m2h {

// Receives the decoded href of an <a> or <area> and returns the one to write.
using LinkRewriter = std::function<std::string(const std::string &href)>;

// Rewrites book markup so that a renderer loads nothing from outside the output folder.
// Every tag is parsed and written again in a normal form (attributes double-quoted), so what
// the renderer reads is exactly what was checked: scripts go with their content, frames,
// objects and embeds go (their fallback content stays), and addresses in src, srcset, href of
// anything but links, style attributes and <style> are checked or emptied. Pictures in data:
// addresses go through `pictures`, when given, as the book's files do.
class PictureGuard;
std::string sanitizeHtml(std::string_view html, const LinkRewriter &rewriteLink = {},
                         PictureGuard *pictures = nullptr);

// How the HTML breaks a page (old books' <mbp:pagebreak>), and that element's start tag.
inline constexpr std::string_view kPageBreak = "<div style=\"page-break-after: always\"></div>";
inline constexpr std::string_view kPageBreakStart = kPageBreak.substr(0, kPageBreak.size() - 6);

// Decodes character references the way attribute values are read; unknown ones stay as text.
std::string decodeEntities(std::string_view text);

} // namespace m2h
