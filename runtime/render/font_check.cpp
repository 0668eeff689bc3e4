/*
 * Walks a TrueType file table by table and reports whether its offsets and counts stay in bounds.
 * The required stages run in a fixed order because each leans on the one before: the directory
 * fills tables_, the metrics set glyphs_ and locaLong_, and the glyph and character map stages
 * index with those. A failure there refuses the font, while damage inside GPOS or kern only sets a
 * drop flag. All reads go through a bounded big-endian view, and problem_ carries the reason for a
 * failure up to the result.
 */
#include "runtime/render/font_check.h"

#include <cstdint>
#include <map>
#include <optional>

namespace tethered::render {
namespace {

// A bounded view of the file; every read outside it fails the check instead of reading on.
class Span {
 public:
  Span(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  // Compares by subtraction because at + n could wrap around. With size 100, at 96 and n 8, only 4
  // bytes remain, so the answer is false.
  bool Has(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
  // A read past the end gives 0 and records no failure. Callers therefore need Has first, or a
  // later check that refuses the short table, wherever a 0 could pass for real data.
  uint16_t U16(size_t at) const {
    return Has(at, 2) ? static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]) : 0;
  }
  int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const {
    return Has(at, 4) ? static_cast<uint32_t>(data_[at]) << 24 | data_[at + 1] << 16 |
                            data_[at + 2] << 8 | data_[at + 3]
                      : 0;
  }
  uint8_t U8(size_t at) const { return at < size_ ? data_[at] : 0; }
  Span Sub(size_t at, size_t n) const { return Has(at, n) ? Span(data_ + at, n) : Span(data_, 0); }
  size_t size() const { return size_; }

 private:
  const unsigned char* data_;
  size_t size_;
};

struct Table {
  size_t offset = 0;
  size_t length = 0;
};

class Checker {
 public:
  explicit Checker(const std::vector<unsigned char>& bytes) : file_(bytes.data(), bytes.size()) {}

  FontCheck Run() {
    FontCheck result;
    if (!Directory() || !Metrics() || !Glyphs() || !CharacterMaps()) {
      result.problem = problem_;
      return result;
    }
    result.ok = true;
    if (tables_.count("GPOS") && !Gpos()) {
      result.dropGpos = true;
      result.dropped = "GPOS kerning (" + problem_ + ")";
    }
    // Fail keeps the first reason it is given, so without this a damaged kern table would be
    // reported with the GPOS reason.
    problem_.clear();
    if (tables_.count("kern") && !Kern()) {
      result.dropKern = true;
      result.dropped += (result.dropped.empty() ? "" : ", ") + ("kern table (" + problem_ + ")");
    }
    return result;
  }

 private:
  // The first reason is the innermost one, and later calls cannot overwrite it. Returning false
  // lets checks end in `return Fail(...)` or `ok || Fail(...)`.
  bool Fail(std::string why) {
    if (problem_.empty()) problem_ = std::move(why);
    return false;
  }
  Span T(const char* tag) const {
    auto it = tables_.find(tag);
    return it == tables_.end() ? Span(nullptr, 0) : file_.Sub(it->second.offset, it->second.length);
  }

  bool Directory() {
    if (file_.size() < 12) return Fail("shorter than a font header");
    const uint32_t version = file_.U32(0);
    if (version == 0x74746366) return Fail("a font collection, not a single font");
    if (version == 0x4F54544F) return Fail("CFF outlines, which are not supported");
    if (version != 0x00010000 && version != 0x74727565) return Fail("not a TrueType font");
    const size_t count = file_.U16(4);
    if (count == 0 || !file_.Has(12, count * 16)) return Fail("its table directory is cut short");
    for (size_t i = 0; i < count; ++i) {
      const size_t at = 12 + i * 16;
      std::string tag(4, ' ');
      for (int k = 0; k < 4; ++k) tag[k] = static_cast<char>(file_.U8(at + k));
      Table t{file_.U32(at + 8), file_.U32(at + 12)};
      // Applies to every record, whether or not the table is used later. A GPOS record that runs
      // past the end thus refuses the whole font, unlike damage inside the table. It also means
      // that T can cut out any stored table in full.
      if (!file_.Has(t.offset, t.length)) return Fail("table " + tag + " runs past the end");
      // stb_truetype takes the first table of a tag.
      tables_.emplace(tag, t);
    }
    for (const char* tag : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
      if (!tables_.count(tag)) return Fail(std::string("table ") + tag + " is missing");
    return true;
  }

  bool Metrics() {
    Span head = T("head"), maxp = T("maxp"), hhea = T("hhea"), hmtx = T("hmtx"), loca = T("loca");
    if (head.size() < 54) return Fail("table head is cut short");
    locaLong_ = head.S16(50) == 1;
    if (head.S16(50) != 0 && head.S16(50) != 1) return Fail("table head: bad indexToLocFormat");
    if (maxp.size() < 6) return Fail("table maxp is cut short");
    glyphs_ = maxp.U16(4);
    if (glyphs_ == 0) return Fail("table maxp: no glyphs");
    if (hhea.size() < 36) return Fail("table hhea is cut short");
    const size_t metrics = hhea.U16(34);
    if (metrics == 0 || metrics > glyphs_) return Fail("table hhea: bad numberOfHMetrics");
    // The first `metrics` glyphs take 4 bytes and the rest 2: 100 glyphs with 90 metrics need 360
    // + 20 = 380. The check above keeps the unsigned subtraction from wrapping. loca needs one
    // entry more than there are glyphs, as each glyph ends where the next begins.
    if (hmtx.size() < metrics * 4 + (glyphs_ - metrics) * 2) return Fail("table hmtx is cut short");
    if (loca.size() < (glyphs_ + 1) * (locaLong_ ? 4 : 2)) return Fail("table loca is cut short");
    return true;
  }

  // Short entries store half the offset, so 50 and 80 mean bytes 100 to 160. Equal ends are valid
  // and mean an empty glyph. Metrics has already made sure that entry g + 1 exists.
  std::optional<std::pair<size_t, size_t>> GlyphRange(size_t g) const {
    Span loca = T("loca");
    size_t a = locaLong_ ? loca.U32(g * 4) : loca.U16(g * 2) * 2u;
    size_t b = locaLong_ ? loca.U32(g * 4 + 4) : loca.U16(g * 2 + 2) * 2u;
    if (a > b || b > T("glyf").size()) return std::nullopt;
    return std::make_pair(a, b);
  }

  bool SimpleGlyph(Span g, size_t contours) {
    size_t at = 10;
    if (!g.Has(at, contours * 2 + 2)) return false;
    int last = -1;
    for (size_t c = 0; c < contours; ++c) {
      const int end = g.U16(at + c * 2);
      if (end <= last) return false;
      last = end;
    }
    // The contour ends rise strictly, so the last one gives the point count: ends 3 and 7 make 8
    // points.
    const size_t points = static_cast<size_t>(last) + 1;
    at += contours * 2;
    // The skip may land past the end; the loop below runs at least once and its first Has catches
    // that.
    at += 2 + g.U16(at);  // the instructions
    size_t xBytes = 0, yBytes = 0;
    for (size_t p = 0; p < points;) {
      if (!g.Has(at, 1)) return false;
      const uint8_t flags = g.U8(at++);
      size_t repeat = 1;
      if (flags & 8) {
        if (!g.Has(at, 1)) return false;
        repeat += g.U8(at++);
      }
      // A run longer than the points left is cut, so that only coordinates of real points are
      // counted. Flags 2, 8 and 32 with a repeat byte of 3 cover 4 points: 4 bytes of x and none
      // of y.
      if (repeat > points - p) repeat = points - p;
      xBytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
      yBytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
      p += repeat;
    }
    return g.Has(at, xBytes + yBytes);
  }

  // 0 unvisited, 1 on the current path, 2 checked.
  bool Glyph(size_t index, std::vector<uint8_t>& state, int depth) {
    // State 2 lets a part shared by many composites be walked once. Meeting state 1 means the
    // glyph was reached again through its own parts; the depth limit, which bounds the recursion,
    // gives the same message.
    if (state[index] == 2) return true;
    if (state[index] == 1 || depth > 16)
      return Fail("glyph " + std::to_string(index) + " is made of itself");
    state[index] = 1;
    auto range = GlyphRange(index);
    if (!range) return Fail("table loca: glyph " + std::to_string(index) + " lies outside glyf");
    Span g = T("glyf").Sub(range->first, range->second - range->first);
    if (g.size() > 0) {
      if (g.size() < 10)
        return Fail("table glyf: glyph " + std::to_string(index) + " is cut short");
      const int contours = g.S16(0);
      if (contours > 0 && !SimpleGlyph(g, static_cast<size_t>(contours)))
        return Fail("table glyf: glyph " + std::to_string(index) + " is cut short or malformed");
      if (contours < 0) {
        size_t at = 10;
        for (bool more = true; more;) {
          if (!g.Has(at, 4))
            return Fail("table glyf: composite glyph " + std::to_string(index) + " is cut short");
          const uint16_t flags = g.U16(at);
          const size_t part = g.U16(at + 2);
          // Flag 1 widens the two arguments from 2 bytes to 4, and one of three flags adds a scale
          // or matrix. Flags 0x29 make a record of 4 + 4 + 2 = 10 bytes, with another to follow.
          at += 4 + ((flags & 1) ? 4 : 2) +
                ((flags & 8)      ? 2
                 : (flags & 0x40) ? 4
                 : (flags & 0x80) ? 8
                                  : 0);
          if (at > g.size())
            return Fail("table glyf: composite glyph " + std::to_string(index) + " is cut short");
          // Has to come before the recursion, which uses the number as an index into state.
          if (part >= glyphs_)
            return Fail("table glyf: composite glyph " + std::to_string(index) +
                        " uses a missing glyph");
          if (!Glyph(part, state, depth + 1)) return false;
          more = flags & 0x20;
        }
      }
    }
    state[index] = 2;
    return true;
  }

  bool Glyphs() {
    std::vector<uint8_t> state(glyphs_, 0);
    for (size_t g = 0; g < glyphs_; ++g)
      if (!Glyph(g, state, 0)) return false;
    return true;
  }

  bool GlyphId(size_t id) { return id < glyphs_ || Fail("table cmap maps to a missing glyph"); }

  bool CharacterMap(Span cmap, size_t at) {
    if (!cmap.Has(at, 4)) return Fail("table cmap: a subtable lies outside it");
    const uint16_t format = cmap.U16(at);
    // Runs to the end of cmap rather than to the subtable's declared length, so bounds below are
    // those of the table.
    Span s = cmap.Sub(at, cmap.size() - at);
    switch (format) {
      case 0: {
        // stb_truetype limits its index by the declared length, so a length above 262 would let it
        // read beyond the 256 ids checked here.
        if (!s.Has(0, 6 + 256) || s.U16(2) > 6 + 256)
          return Fail("table cmap: format 0 is cut short");
        for (size_t c = 0; c < 256; ++c)
          if (!GlyphId(s.U8(6 + c))) return false;
        return true;
      }
      case 6: {
        const size_t count = s.U16(8);
        if (!s.Has(10, count * 2)) return Fail("table cmap: format 6 is cut short");
        for (size_t c = 0; c < count; ++c)
          if (!GlyphId(s.U16(10 + c * 2))) return false;
        return true;
      }
      case 4: {
        const size_t x2 = s.U16(6), segments = x2 / 2;
        if (segments == 0 || x2 % 2) return Fail("table cmap: format 4 has no segments");
        // Ends as twice the largest power of two that is no more than the segment count, with its
        // exponent in selector. Five segments give x2 10, range 8, selector 2 and a shift of 2.
        size_t range = 2;
        int selector = 0;
        while (range * 2 <= x2) range *= 2, ++selector;
        // The search reads wherever these point, so only the values the format defines will do.
        if (s.U16(8) != range || s.U16(10) != selector || s.U16(12) != x2 - range)
          return Fail("table cmap: format 4 search fields are wrong");
        // Four parallel arrays, with 2 bytes of padding after the first. For x2 10 they start at
        // 14, 26, 36 and 46; checking the last one covers those before it.
        const size_t ends = 14, starts = 16 + x2, deltas = starts + x2, offsets = deltas + x2;
        if (!s.Has(offsets, x2)) return Fail("table cmap: format 4 is cut short");
        for (size_t i = 0; i < segments; ++i) {
          const uint32_t end = s.U16(ends + i * 2), start = s.U16(starts + i * 2);
          const uint16_t delta = s.U16(deltas + i * 2), rangeOffset = s.U16(offsets + i * 2);
          if (start > end) continue;  // never matched
          // c is wider than 16 bits because a segment may end at 0xFFFF, where a 16-bit counter
          // would wrap and never stop.
          for (uint32_t c = start; c <= end; ++c) {
            size_t id;
            if (rangeOffset == 0) {
              // The sum wraps at 65536: 0xFFFF with delta 1 gives glyph 0.
              id = static_cast<uint16_t>(c + delta);
            } else {
              // rangeOffset counts from its own position in the array. With offsets 46, segment 1,
              // rangeOffset 8 and the fourth character, the id is at 46 + 2 + 8 + 6 = 62.
              const size_t where = offsets + i * 2 + rangeOffset + (c - start) * 2;
              if (!s.Has(where, 2)) return Fail("table cmap: format 4 points outside the file");
              id = s.U16(where);
            }
            if (!GlyphId(id)) return false;
          }
        }
        return true;
      }
      case 12:
      case 13: {
        const size_t groups = s.U32(12);
        if (!s.Has(16, groups * 12)) return Fail("table cmap: format 12 is cut short");
        for (size_t i = 0; i < groups; ++i) {
          const uint32_t start = s.U32(16 + i * 12), end = s.U32(16 + i * 12 + 4);
          // 64 bits keep the sum below from wrapping. In format 12 ids rise with the code, so the
          // last one stands for the group: 0x20 to 0x7E from glyph 3 ends at 97. Format 13 gives
          // the whole group one glyph.
          const uint64_t glyph = s.U32(16 + i * 12 + 8);
          if (start > end) return Fail("table cmap: a format 12 group runs backwards");
          if (!GlyphId(format == 12 ? glyph + (end - start) : glyph)) return false;
        }
        return true;
      }
      default:
        // stb_truetype stops the program on any other format it is asked to read.
        return Fail("table cmap: subtable format " + std::to_string(format) + " is not supported");
    }
  }

  bool CharacterMaps() {
    Span cmap = T("cmap");
    const size_t count = cmap.U16(2);
    if (!cmap.Has(4, count * 8)) return Fail("table cmap is cut short");
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t platform = cmap.U16(4 + i * 8), encoding = cmap.U16(6 + i * 8);
      // The records stb_truetype may pick.
      if (platform != 0 && !(platform == 3 && (encoding == 1 || encoding == 10))) continue;
      // One unusable record refuses the font even if another is fine, since stb_truetype may pick
      // either.
      if (!CharacterMap(cmap, cmap.U32(8 + i * 8))) return false;
      any = true;
    }
    return any || Fail("table cmap has no Unicode map");
  }

  // `limit` is one more than the highest coverage index allowed, because the caller uses that
  // index to pick a pair set. A range of glyphs 10 to 19 starting at index 5 reaches 14 and needs
  // a limit of at least 15.
  bool Coverage(Span t, size_t at, size_t limit) {
    if (!t.Has(at, 4)) return false;
    const uint16_t format = t.U16(at), count = t.U16(at + 2);
    if (format == 1) return t.Has(at + 4, count * 2) && count <= limit;
    if (format == 2) {
      if (!t.Has(at + 4, count * 6)) return false;
      for (size_t r = 0; r < count; ++r) {
        const size_t rec = at + 4 + r * 6;
        if (t.U16(rec) > t.U16(rec + 2)) return false;
        if (static_cast<size_t>(t.U16(rec + 4)) + (t.U16(rec + 2) - t.U16(rec)) >= limit)
          return false;
      }
      return true;
    }
    return true;  // read as "not covered"
  }

  bool ClassDef(Span t, size_t at) {
    if (!t.Has(at, 2)) return false;
    if (t.U16(at) == 1) return t.Has(at + 6, t.U16(at + 4) * 2);
    if (t.U16(at) == 2) return t.Has(at + 4, t.U16(at + 2) * 6);
    return true;
  }

  bool Gpos() {
    Span gpos = T("GPOS");
    if (gpos.size() < 10) return Fail("cut short");
    if (gpos.U16(0) != 1 || gpos.U16(2) != 0) return true;  // not read
    const size_t list = gpos.U16(8);
    if (!gpos.Has(list, 2)) return Fail("lookup list outside the table");
    const size_t lookups = gpos.U16(list);
    if (!gpos.Has(list + 2, lookups * 2)) return Fail("lookup list cut short");
    for (size_t i = 0; i < lookups; ++i) {
      // Offsets nest: a lookup counts from the list, a subtable from its lookup, and coverage,
      // class and pair set offsets from the subtable.
      const size_t lookup = list + gpos.U16(list + 2 + i * 2);
      if (!gpos.Has(lookup, 6)) return Fail("a lookup lies outside the table");
      if (gpos.U16(lookup) != 2) continue;
      const size_t subtables = gpos.U16(lookup + 4);
      if (!gpos.Has(lookup + 6, subtables * 2)) return Fail("a lookup is cut short");
      for (size_t k = 0; k < subtables; ++k) {
        const size_t t = lookup + gpos.U16(lookup + 6 + k * 2);
        if (!gpos.Has(t, 16)) return Fail("a pair subtable lies outside the table");
        const uint16_t format = gpos.U16(t);
        // stb_truetype uses only pairs with a lone advance on the first glyph. It looks up
        // coverage before testing this, so coverage is checked either way, but the pair set limit
        // matters only when the pairs are read.
        const bool read = gpos.U16(t + 4) == 4 && gpos.U16(t + 6) == 0;
        if (format == 1) {
          const size_t sets = gpos.U16(t + 8);
          if (!Coverage(gpos, t + gpos.U16(t + 2), read ? sets : 65536))
            return Fail("a coverage table is damaged");
          if (!read) continue;
          if (!gpos.Has(t + 10, sets * 2)) return Fail("a pair set list is cut short");
          for (size_t s = 0; s < sets; ++s) {
            const size_t set = t + gpos.U16(t + 10 + s * 2);
            if (!gpos.Has(set, 2) || !gpos.Has(set + 2, gpos.U16(set) * 4))
              return Fail("a pair set is cut short");
          }
        } else if (format == 2) {
          if (!Coverage(gpos, t + gpos.U16(t + 2), 65536))
            return Fail("a coverage table is damaged");
          if (!read) continue;
          if (!ClassDef(gpos, t + gpos.U16(t + 8)) || !ClassDef(gpos, t + gpos.U16(t + 10)))
            return Fail("a class table is damaged");
          // One 2-byte advance for each pair of classes: 10 by 12 classes take 240 bytes. Starting
          // from size_t keeps the product of two 16-bit counts from overflowing int.
          if (!gpos.Has(t + 16, size_t{gpos.U16(t + 12)} * gpos.U16(t + 14) * 2))
            return Fail("a class pair table is cut short");
        }
      }
    }
    return true;
  }

  bool Kern() {
    Span kern = T("kern");
    if (kern.size() < 4 || kern.U16(2) < 1) return true;  // not read
    if (kern.size() < 18) return Fail("cut short");
    if (kern.U16(8) != 1) return true;
    // Pairs take 6 bytes each after 18 bytes of headers, so 100 pairs need 618 bytes.
    if (!kern.Has(18, kern.U16(10) * 6)) return Fail("its pairs run past its end");
    return true;
  }

  Span file_;
  std::map<std::string, Table> tables_;
  std::string problem_;
  size_t glyphs_ = 0;
  bool locaLong_ = false;
};

}  // namespace

// The Checker borrows `bytes` and lives for this one call, so no state carries over between fonts.
FontCheck CheckTrueType(const std::vector<unsigned char>& bytes) { return Checker(bytes).Run(); }

}  // namespace tethered::render
