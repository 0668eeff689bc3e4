#pragma once
// A TrueType file checked before stb_truetype sees it: stb_truetype trusts every offset and
// count in the file, so a truncated or damaged font would be read out of bounds.
#include <cstddef>
#include <string>
#include <vector>

namespace tethered::render {

struct FontCheck {
  bool ok = false;
  std::string problem;  // why the font is refused, naming the table
  // Kerning tables that are damaged but not needed: the font is used without them.
  bool dropGpos = false;
  bool dropKern = false;
  std::string dropped;  // what was set aside and why
};

// Every table, glyph and character map the renderer reaches through stb_truetype is within the
// file and consistent. Only plain TrueType outlines (not collections or CFF) are accepted.
FontCheck CheckTrueType(const std::vector<unsigned char>& bytes);

}  // namespace tethered::render
