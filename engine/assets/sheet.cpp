/*
 * Turns a JSON description of drawn sprites, or a plain image, into one atlas with named sprites,
 * and finds sprites by a text reference. For JSON, each sprite is checked key by key and drawn on
 * a canvas of its own, and the finished canvases are then packed together. The readers share one
 * error collector and mostly carry on after a failure, so a load can report many problems, yet a
 * sheet comes out only when there were none. Lookups go through a cache that keeps failures too,
 * so a bad sheet is not loaded again until the caches are cleared.
 */
#include "engine/assets/sheet.hpp"

#include <stb_rect_pack.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <set>

#include "engine/assets/raster.hpp"
#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Bounds the recursion between Drawer::shapes and Drawer::shape. Top-level shapes have depth 0 and
// a group at depth 32 is refused, so at most 32 groups can sit inside one another.
constexpr int kMaxGroupDepth = 32;
// Further problems are dropped once this many are stored. The list is not empty by then, so the
// load still fails.
constexpr size_t kMaxErrors = 50;

// Problems of one load, each with the key path where it was found.
struct Ctx {
  // Display name of the sheet, put in front of each message.
  std::string label;
  std::string sprite;  // name of the sprite being read, for messages
  std::vector<std::string> errors;

  // Returns false in every case, so a reader can record a problem and give up in one statement, or
  // assign the result to its running ok flag.
  bool fail(const std::string& path, std::string_view what) {
    if (errors.size() >= kMaxErrors) return false;
    std::string msg = label + ": " + (path.empty() ? std::string("(root)") : path) + ": " + std::string(what);
    if (!sprite.empty()) msg += " (sprite \"" + sprite + "\")";
    errors.push_back(std::move(msg));
    return false;
  }
};

// Extends a key path: "sprites[0]" and "name" give "sprites[0].name". At the root the path is
// empty and the key stands alone, without a leading dot.
std::string member(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string element(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::string joinNames(std::initializer_list<std::string_view> names) {
  std::string s;
  for (auto n : names) {
    if (!s.empty()) s += ", ";
    s += n;
  }
  return s;
}

// Every key must be one of `allowed` or "comment".
bool checkKeys(const Json& obj, const std::string& path, std::initializer_list<std::string_view> allowed, Ctx& ctx) {
  // The loop goes on after an unknown key, so one load names all of them. The caller must have
  // made sure that obj is an object, since it.key() is not valid for other JSON values.
  bool ok = true;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (k == "comment") continue;
    if (std::find(allowed.begin(), allowed.end(), std::string_view(k)) == allowed.end())
      ok = ctx.fail(member(path, k), "unknown key (expected one of: " + joinNames(allowed) + ")");
  }
  return ok;
}

// Null means that the key is absent. A key whose value is JSON null still gives a pointer, and
// then fails the type test of whichever reader gets it. The pointer refers into obj and lives no
// longer than it.
const Json* get(const Json& obj, std::string_view key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// Both limits are inclusive, so callers that need a value above 0 pass 0 as the lower limit and
// reject 0 themselves. On failure out keeps its old value, which is how defaults survive.
bool readNumber(const Json& j, const std::string& path, Ctx& ctx, float& out, float lo = -1e6f, float hi = 1e6f) {
  if (!j.is_number()) return ctx.fail(path, "expected a number");
  const double v = j.get<double>();
  // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused as
  // well.
  if (!(v >= lo && v <= hi)) {
    char a[32], b[32];
    auto ea = std::to_chars(a, a + sizeof a, lo).ptr;
    auto eb = std::to_chars(b, b + sizeof b, hi).ptr;
    return ctx.fail(path, "number out of range [" + std::string(a, ea) + ", " + std::string(b, eb) + "]");
  }
  out = float(v);
  return true;
}

// Accepts 4 and also 4.0, because a number written with a fraction part counts as whole when floor
// leaves it unchanged; 4.5 is refused. The range is tested on the double, before the cast to int
// could overflow.
bool readInt(const Json& j, const std::string& path, Ctx& ctx, int& out, int lo, int hi) {
  double v = 0;
  if (j.is_number_integer()) v = double(j.get<std::int64_t>());
  else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) v = j.get<double>();
  else return ctx.fail(path, "expected a whole number");
  if (v < lo || v > hi)
    return ctx.fail(path, "number out of range [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
  out = int(v);
  return true;
}

// Fills out[0] to out[n-1], so the caller must supply room for n floats. Elements before and after
// a bad one are still written, so the values are usable only when the result is true.
bool readFloats(const Json& j, const std::string& path, Ctx& ctx, float* out, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) return ctx.fail(path, std::string("expected ") + what);
  bool ok = true;
  // The read stands to the left of "&& ok" on purpose: the other way round, the first failure
  // would skip the remaining elements and their problems would go unreported. The same pattern
  // recurs in the readers below.
  for (size_t i = 0; i < n; ++i) ok = readNumber(j[i], element(path, i), ctx, out[i]) && ok;
  return ok;
}

bool readVec2(const Json& j, const std::string& path, Ctx& ctx, Vec2& out) {
  // Passes the address of x as an array of two floats, so this relies on y lying directly after x
  // in Vec2. The sprite border is read in the same way with four floats.
  return readFloats(j, path, ctx, &out.x, 2, "[x, y]");
}

bool readBool(const Json& j, const std::string& path, Ctx& ctx, bool& out) {
  if (!j.is_boolean()) return ctx.fail(path, "expected true or false");
  out = j.get<bool>();
  return true;
}

// Gives 0 to 15 for a digit in either case and -1 for anything else, which readColor uses to
// detect a bad character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readColor(const Json& j, const std::string& path, Ctx& ctx, Color& out) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "transparent") {
      out = Color::clear();
      return true;
    }
    // For an empty string this wraps round to a huge value, but s.empty() is tested first in the
    // next condition, so neither n nor s[0] is used then.
    const size_t n = s.size() - 1;
    if (s.empty() || s[0] != '#' || !(n == 3 || n == 4 || n == 6 || n == 8))
      return ctx.fail(path, "bad colour \"" + s + "\" (expected #rgb, #rgba, #rrggbb, #rrggbbaa or [r, g, b, a])");
    int v[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    for (size_t i = 0; i < n; ++i)
      if ((v[i] = hexDigit(s[i + 1])) < 0) return ctx.fail(path, "bad colour \"" + s + "\" (not a hex digit)");
    // Starts opaque white so that forms without alpha keep 255. A short digit is doubled by
    // multiplying by 17: "#f80" gives 15, 8, 0 and so 255, 136, 0. Long forms join two digits: the
    // "80" in "#ff8000" is 8 * 16 + 0 = 128.
    std::uint8_t c[4] = {255, 255, 255, 255};
    if (n <= 4)
      for (size_t i = 0; i < n; ++i) c[i] = std::uint8_t(v[i] * 17);
    else
      for (size_t i = 0; i < n / 2; ++i) c[i] = std::uint8_t(v[2 * i] * 16 + v[2 * i + 1]);
    out = Color::fromBytes(c[0], c[1], c[2], c[3]);
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha is preset to 1, so a three-number list is opaque. Each component must lie in 0..1,
    // unlike the hex forms, which count to 255.
    float c[4] = {0, 0, 0, 1};
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) ok = readNumber(j[i], element(path, i), ctx, c[i], 0.0f, 1.0f) && ok;
    if (ok) out = Color(c[0], c[1], c[2], c[3]);
    return ok;
  }
  return ctx.fail(path, "expected a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1");
}

bool readStops(const Json& j, const std::string& path, Ctx& ctx, std::vector<GradientStop>& out) {
  if (!j.is_array() || j.size() < 2) return ctx.fail(path, "expected at least two stops [offset, colour]");
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string p = element(path, i);
    const Json& s = j[i];
    if (!s.is_array() || s.size() != 2) {
      ok = ctx.fail(p, "expected [offset, colour]");
      continue;
    }
    GradientStop stop;
    ok = readNumber(s[0], element(p, 0), ctx, stop.offset, 0.0f, 1.0f) && ok;
    ok = readColor(s[1], element(p, 1), ctx, stop.color) && ok;
    // Equal neighbours are allowed, so offsets 0, 0.5, 0.5, 1 pass and give a hard colour change
    // at 0.5, while 0.6 followed by 0.5 is refused. Each stop is compared only with the one stored
    // before it.
    if (!out.empty() && stop.offset < out.back().offset) ok = ctx.fail(p, "stop offsets must not decrease");
    out.push_back(stop);
  }
  return ok;
}

// A paint is either a colour in any form readColor takes, or an object with the single key
// "linear" or "radial". Out is assigned only when everything read well, so a failed read leaves
// the caller's paint as it was.
bool readPaint(const Json& j, const std::string& path, Ctx& ctx, Paint& out) {
  if (!j.is_object()) {
    Color c;
    if (!readColor(j, path, ctx, c)) return false;
    out = Paint::solid(c);
    return true;
  }
  // Requiring exactly one key is what lets j.begin() below stand for the gradient. It also means
  // that a "comment" key is refused at this level, although checkKeys accepts one inside the
  // gradient object.
  if (j.size() != 1 || (!j.contains("linear") && !j.contains("radial")))
    return ctx.fail(path, "expected a colour, {\"linear\": {...}} or {\"radial\": {...}}");
  const bool linear = j.contains("linear");
  const std::string p = member(path, linear ? "linear" : "radial");
  const Json& g = j.begin().value();
  if (!g.is_object()) return ctx.fail(p, "expected an object");
  bool ok =
      linear ? checkKeys(g, p, {"from", "to", "stops"}, ctx) : checkKeys(g, p, {"center", "radius", "stops"}, ctx);
  std::vector<GradientStop> stops;
  if (const Json* s = get(g, "stops")) ok = readStops(*s, member(p, "stops"), ctx, stops) && ok;
  else ok = ctx.fail(member(p, "stops"), "missing");
  if (linear) {
    Vec2 from(0.0f), to(0.0f);
    const Json* f = get(g, "from");
    const Json* t = get(g, "to");
    if (!f || !t) return ctx.fail(p, "needs \"from\" and \"to\"");
    ok = readVec2(*f, member(p, "from"), ctx, from) && ok;
    ok = readVec2(*t, member(p, "to"), ctx, to) && ok;
    if (ok) out = Paint::linear(from, to, std::move(stops));
  } else {
    Vec2 c(0.0f), r(1.0f);
    const Json* cj = get(g, "center");
    const Json* rj = get(g, "radius");
    if (!cj || !rj) return ctx.fail(p, "needs \"center\" and \"radius\"");
    ok = readVec2(*cj, member(p, "center"), ctx, c) && ok;
    // A radius list gives separate x and y radii, and a single number is used for both. The list
    // has no lower limit while being read, so negative radii are caught only by the check that
    // follows, which also refuses 0.
    if (rj->is_array()) ok = readVec2(*rj, member(p, "radius"), ctx, r) && ok;
    else if (readNumber(*rj, member(p, "radius"), ctx, r.x, 0.0f)) r.y = r.x;
    else ok = false;
    if (ok && (r.x <= 0.0f || r.y <= 0.0f)) ok = ctx.fail(member(p, "radius"), "must be above 0");
    if (ok) out = Paint::radial(c, r, std::move(stops));
  }
  return ok;
}

// Maps a JSON text to an enum value by searching the name table in order. A value that is not a
// text falls through to the same message as an unknown name, and the message lists the table, so a
// new name added to a table shows up there by itself.
template <class E>
bool readName(const Json& j, const std::string& path, Ctx& ctx, E& out,
              std::initializer_list<std::pair<std::string_view, E>> names) {
  if (j.is_string()) {
    for (auto& [n, v] : names)
      if (j.get_ref<const std::string&>() == n) {
        out = v;
        return true;
      }
  }
  std::string list;
  for (auto& [n, v] : names) list += (list.empty() ? "\"" : ", \"") + std::string(n) + "\"";
  return ctx.fail(path, "expected one of " + list);
}

bool readCap(const Json& j, const std::string& p, Ctx& ctx, LineCap& out) {
  return readName(j, p, ctx, out, {{"butt", LineCap::Butt}, {"round", LineCap::Round}, {"square", LineCap::Square}});
}
bool readJoin(const Json& j, const std::string& p, Ctx& ctx, LineJoin& out) {
  return readName(j, p, ctx, out, {{"miter", LineJoin::Miter}, {"round", LineJoin::Round}, {"bevel", LineJoin::Bevel}});
}

bool readPoints(const Json& j, const std::string& path, Ctx& ctx, std::vector<Vec2>& out, size_t minCount) {
  if (!j.is_array() || j.size() < minCount)
    return ctx.fail(path, "expected at least " + std::to_string(minCount) + " points [x, y]");
  bool ok = true;
  // Sized before reading, because each point is written in place by index. A bad point keeps
  // whatever value resize gave it, and the false result tells the caller not to use the list.
  out.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) ok = readVec2(j[i], element(path, i), ctx, out[i]) && ok;
  return ok;
}

// Paint and line style of one stroke. It serves both as the outline read from "stroke" and as the
// body of a line or open arc, which is filled from the shape's own keys.
struct StrokeSpec {
  Paint paint;
  StrokeStyle style;
};

// Colour and width are required; join, cap and miter limit keep the defaults of StrokeStyle when
// absent. Every key is looked at even after a failure, so a stroke with several mistakes reports
// them together.
bool readStroke(const Json& j, const std::string& path, Ctx& ctx, StrokeSpec& out) {
  if (!j.is_object()) return ctx.fail(path, "expected {\"color\": ..., \"width\": ...}");
  bool ok = checkKeys(j, path, {"color", "width", "join", "cap", "miterLimit"}, ctx);
  const Json* c = get(j, "color");
  const Json* w = get(j, "width");
  if (!c) ok = ctx.fail(member(path, "color"), "missing");
  else ok = readPaint(*c, member(path, "color"), ctx, out.paint) && ok;
  if (!w) ok = ctx.fail(member(path, "width"), "missing");
  else if (readNumber(*w, member(path, "width"), ctx, out.style.width, 0.0f, 1e4f)) {
    if (out.style.width <= 0.0f) ok = ctx.fail(member(path, "width"), "must be above 0");
  } else {
    ok = false;
  }
  if (const Json* v = get(j, "join")) ok = readJoin(*v, member(path, "join"), ctx, out.style.join) && ok;
  if (const Json* v = get(j, "cap")) ok = readCap(*v, member(path, "cap"), ctx, out.style.cap) && ok;
  if (const Json* v = get(j, "miterLimit"))
    ok = readNumber(*v, member(path, "miterLimit"), ctx, out.style.miterLimit, 1.0f, 100.0f) && ok;
  return ok;
}

// Appends the commands to out as they are read. After a failure out holds just the commands that
// were good, so the caller must throw it away, as Drawer::shape does by returning.
bool readPathCommands(const Json& j, const std::string& path, Ctx& ctx, Path& out) {
  if (!j.is_array() || j.empty()) return ctx.fail(path, "expected a list of commands such as [\"M\", x, y]");
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string p = element(path, i);
    const Json& c = j[i];
    if (!c.is_array() || c.empty() || !c[0].is_string()) {
      ok = ctx.fail(p, "expected [\"M\"|\"L\"|\"Q\"|\"C\"|\"A\"|\"Z\", numbers...]");
      continue;
    }
    const std::string& op = c[0].get_ref<const std::string&>();
    // Count of numbers after the letter. It is checked before any are read, so the six slots of v
    // are enough for the longest command, C, and unused slots are never taken for real
    // coordinates.
    size_t want = 0;
    if (op == "M" || op == "L") want = 2;
    else if (op == "Q") want = 4;
    else if (op == "C") want = 6;
    else if (op == "A") want = 5;
    else if (op == "Z") want = 0;
    else {
      ok = ctx.fail(element(p, 0), "unknown command \"" + op + "\" (expected M, L, Q, C, A or Z)");
      continue;
    }
    if (c.size() != want + 1) {
      ok = ctx.fail(p, "\"" + op + "\" takes " + std::to_string(want) + " numbers");
      continue;
    }
    float v[6] = {};
    bool good = true;
    for (size_t k = 0; k < want; ++k) good = readNumber(c[k + 1], element(p, k + 1), ctx, v[k]) && good;
    if (!good) {
      ok = false;
      continue;
    }
    if (op == "M") out.moveTo({v[0], v[1]});
    else if (op == "L") out.lineTo({v[0], v[1]});
    else if (op == "Q") out.quadTo({v[0], v[1]}, {v[2], v[3]});
    else if (op == "C") out.cubicTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
    else if (op == "A") {
      // An arc is written as centre x, centre y, radius, start, end. The radius is v[2], but it is
      // element 3 of the JSON list because the letter takes element 0, hence the index in the
      // message.
      if (v[2] <= 0.0f) ok = ctx.fail(element(p, 3), "radius must be above 0");
      else out.arcTo({v[0], v[1]}, v[2], v[3], v[4]);
    } else out.close();
  }
  return ok;
}

// Reads shapes and paints them on one canvas in a single pass, so a canvas may already hold some
// shapes when a later one fails. fromJson then skips the sprite and its canvas is never turned
// into an image.
class Drawer {
 public:
  Drawer(Ctx& ctx, RasterCanvas& canvas, Vec2 spriteSize) : ctx_(ctx), canvas_(canvas), spriteSize_(spriteSize) {}

  bool shapes(const Json& list, const std::string& path, const Affine2& parent, int depth) {
    if (!list.is_array()) return ctx_.fail(path, "expected a list of shapes");
    bool ok = true;
    // Shapes are painted in list order, so later ones lie on top. A failed shape does not stop the
    // loop, which lets the problems of its neighbours be reported too.
    for (size_t i = 0; i < list.size(); ++i) ok = shape(list[i], element(path, i), parent, depth) && ok;
    return ok;
  }

 private:
  // Works in stages: geometry by type, then the body of line-like shapes, the transform, groups,
  // paints and finally drawing. All that belongs to the shape itself is read before it touches the
  // canvas. Most problems end the shape at once, since later stages depend on earlier values.
  bool shape(const Json& s, const std::string& path, const Affine2& parent, int depth) {
    if (!s.is_object()) return ctx_.fail(path, "expected a shape object");
    const Json* typeJ = get(s, "type");
    if (!typeJ || !typeJ->is_string())
      return ctx_.fail(member(path, "type"),
                       "missing (one of rect, roundrect, circle, ellipse, polygon, star, path, line, arc, group)");
    const std::string& type = typeJ->get_ref<const std::string&>();

#define SHAPE_COMMON "type", "fill", "stroke", "opacity", "rotate", "origin", "scale", "translate", "blend"
    bool ok = true;
    Path shapePath;
    bool closedShape = true;  // fill and stroke apply; else the shape is a stroked line
    bool pieArc = false;
    // Stays at this default unless a "rule" key is present, and the key checks let only polygons
    // and paths carry one.
    FillRule rule = FillRule::NonZero;
    Vec2 origin(0.0f);
    bool haveOrigin = false;

    if (type == "rect" || type == "roundrect") {
      ok = checkKeys(s, path, {SHAPE_COMMON, "rect", "radius"}, ctx_);
      float r[4] = {};
      const Json* rj = get(s, "rect");
      if (!rj) return ctx_.fail(member(path, "rect"), "missing [x, y, width, height]");
      if (!readFloats(*rj, member(path, "rect"), ctx_, r, 4, "[x, y, width, height]")) return false;
      if (r[2] <= 0.0f || r[3] <= 0.0f) return ctx_.fail(member(path, "rect"), "width and height must be above 0");
      std::array<float, 4> radii{};  // written top-left, top-right, bottom-right, bottom-left
      const Json* rad = get(s, "radius");
      if (type == "roundrect" && !rad) return ctx_.fail(member(path, "radius"), "missing");
      if (rad) {
        if (rad->is_array()) {
          float v[4];
          if (!readFloats(*rad, member(path, "radius"), ctx_, v, 4,
                          "a number or [top-left, top-right, bottom-right, bottom-left]"))
            return false;
          radii = {v[0], v[1], v[2], v[3]};
        } else {
          float v = 0;
          if (!readNumber(*rad, member(path, "radius"), ctx_, v, 0.0f)) return false;
          radii = {v, v, v, v};
        }
        // A single radius was already limited to 0 or more when read, so this test matters for the
        // four-number form.
        for (float v : radii)
          if (v < 0.0f) return ctx_.fail(member(path, "radius"), "must not be negative");
      }
      // y is up, so the path's corner order (x, y), (x+w, y), (x+w, y+h), (x, y+h) is
      // bottom-left, bottom-right, top-right, top-left.
      shapePath.addRoundedRect(r[0], r[1], r[2], r[3], {radii[3], radii[2], radii[1], radii[0]});
      // Centre of the rectangle, the default point for rotating and scaling: [10, 20, 40, 30]
      // gives (30, 35). An "origin" key replaces it further down.
      origin = Vec2(r[0] + r[2] * 0.5f, r[1] + r[3] * 0.5f);
      haveOrigin = true;
    } else if (type == "circle" || type == "ellipse") {
      const bool circle = type == "circle";
      ok = circle ? checkKeys(s, path, {SHAPE_COMMON, "center", "radius"}, ctx_)
                  : checkKeys(s, path, {SHAPE_COMMON, "center", "radii"}, ctx_);
      Vec2 c(0.0f), r(0.0f);
      const Json* cj = get(s, "center");
      const Json* rj = get(s, circle ? "radius" : "radii");
      if (!cj) return ctx_.fail(member(path, "center"), "missing");
      if (!rj) return ctx_.fail(member(path, circle ? "radius" : "radii"), "missing");
      if (!readVec2(*cj, member(path, "center"), ctx_, c)) return false;
      if (circle) {
        if (!readNumber(*rj, member(path, "radius"), ctx_, r.x, 0.0f)) return false;
        r.y = r.x;
      } else if (!readVec2(*rj, member(path, "radii"), ctx_, r)) {
        return false;
      }
      if (r.x <= 0.0f || r.y <= 0.0f) return ctx_.fail(member(path, circle ? "radius" : "radii"), "must be above 0");
      shapePath.addEllipse(c, r);
      origin = c;
      haveOrigin = true;
    } else if (type == "polygon") {
      ok = checkKeys(s, path, {SHAPE_COMMON, "points", "contours", "rule"}, ctx_);
      const Json* pj = get(s, "points");
      const Json* cj = get(s, "contours");
      // Both sides are turned into true or false, so having both keys is refused as well as having
      // neither.
      if (!!pj == !!cj) return ctx_.fail(path, "needs either \"points\" or \"contours\"");
      if (pj) {
        std::vector<Vec2> pts;
        if (!readPoints(*pj, member(path, "points"), ctx_, pts, 3)) return false;
        shapePath.addPolygon(pts);
      } else {
        if (!cj->is_array() || cj->empty())
          return ctx_.fail(member(path, "contours"), "expected a list of point lists");
        // All contours go into one path instead of being drawn one by one. That is what lets the
        // fill rule see them together: with "evenodd", a contour lying inside another becomes a
        // hole.
        for (size_t i = 0; i < cj->size(); ++i) {
          std::vector<Vec2> pts;
          if (!readPoints((*cj)[i], element(member(path, "contours"), i), ctx_, pts, 3)) return false;
          shapePath.addPolygon(pts);
        }
      }
    } else if (type == "star") {
      ok = checkKeys(s, path, {SHAPE_COMMON, "center", "count", "radius", "inner", "angle"}, ctx_);
      Vec2 c(0.0f);
      int count = 0;
      // An inner radius of -1 means "not given". A written one cannot be negative, so 0 remains a
      // real value that brings the inner corners to the centre.
      float outer = 0, inner = -1, angle = 90;
      const Json* cj = get(s, "center");
      const Json* nj = get(s, "count");
      const Json* rj = get(s, "radius");
      if (!cj || !nj || !rj) return ctx_.fail(path, "a star needs \"center\", \"count\" and \"radius\"");
      if (!readVec2(*cj, member(path, "center"), ctx_, c)) return false;
      if (!readInt(*nj, member(path, "count"), ctx_, count, 3, 360)) return false;
      if (!readNumber(*rj, member(path, "radius"), ctx_, outer, 0.0f)) return false;
      if (outer <= 0.0f) return ctx_.fail(member(path, "radius"), "must be above 0");
      if (const Json* ij = get(s, "inner"); ij && !readNumber(*ij, member(path, "inner"), ctx_, inner, 0.0f))
        return false;
      if (const Json* aj = get(s, "angle"); aj && !readNumber(*aj, member(path, "angle"), ctx_, angle)) return false;
      std::vector<Vec2> pts;
      // Without an inner radius, or with one equal to the outer, the result is a regular polygon
      // with count corners. Otherwise outer and inner corners alternate: count 5 gives 10 corners,
      // 36 degrees apart, and with the default angle the first three are at 90 (outer), 126
      // (inner) and 162 (outer).
      const bool pointed = inner >= 0.0f && inner != outer;
      const int n = pointed ? count * 2 : count;
      for (int i = 0; i < n; ++i) {
        const float a = (angle + 360.0f * float(i) / float(n)) * kDeg2Rad;
        const float r = pointed && (i % 2) ? inner : outer;
        pts.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
      }
      shapePath.addPolygon(pts);
      origin = c;
      haveOrigin = true;
    } else if (type == "path") {
      ok = checkKeys(s, path, {SHAPE_COMMON, "commands", "rule"}, ctx_);
      const Json* cj = get(s, "commands");
      if (!cj) return ctx_.fail(member(path, "commands"), "missing");
      if (!readPathCommands(*cj, member(path, "commands"), ctx_, shapePath)) return false;
    } else if (type == "line") {
      ok = checkKeys(s, path,
                     {"type", "stroke", "opacity", "rotate", "origin", "scale", "translate", "blend", "points", "width",
                      "cap", "join", "closed", "color"},
                     ctx_);
      const Json* pj = get(s, "points");
      if (!pj) return ctx_.fail(member(path, "points"), "missing");
      std::vector<Vec2> pts;
      if (!readPoints(*pj, member(path, "points"), ctx_, pts, 2)) return false;
      bool closed = false;
      if (const Json* cj = get(s, "closed"); cj && !readBool(*cj, member(path, "closed"), ctx_, closed)) return false;
      shapePath.addPolygon(pts, closed);
      closedShape = false;
    } else if (type == "arc") {
      ok = checkKeys(s, path,
                     {SHAPE_COMMON, "center", "radius", "start", "end", "width", "cap", "join", "color", "pie"}, ctx_);
      Vec2 c(0.0f);
      float r = 0, a0 = 0, a1 = 0;
      const Json* cj = get(s, "center");
      const Json* rj = get(s, "radius");
      const Json* sj = get(s, "start");
      const Json* ej = get(s, "end");
      if (!cj || !rj || !sj || !ej)
        return ctx_.fail(path, "an arc needs \"center\", \"radius\", \"start\" and \"end\"");
      if (!readVec2(*cj, member(path, "center"), ctx_, c) || !readNumber(*rj, member(path, "radius"), ctx_, r, 0.0f) ||
          !readNumber(*sj, member(path, "start"), ctx_, a0) || !readNumber(*ej, member(path, "end"), ctx_, a1))
        return false;
      if (r <= 0.0f) return ctx_.fail(member(path, "radius"), "must be above 0");
      if (const Json* pj = get(s, "pie"); pj && !readBool(*pj, member(path, "pie"), ctx_, pieArc)) return false;
      // A pie goes from the centre along the arc and back, so it is a closed area that takes
      // "fill" and "stroke". An open arc is drawn like a line and needs "color" and "width"
      // instead.
      if (pieArc) {
        shapePath.moveTo(c).arcTo(c, r, a0, a1).close();
      } else {
        shapePath.arcTo(c, r, a0, a1);
        closedShape = false;
      }
      origin = c;
      haveOrigin = true;
    } else if (type == "group") {
      ok = checkKeys(s, path, {"type", "shapes", "opacity", "rotate", "origin", "scale", "translate", "blend"}, ctx_);
      // The contents have not been read at this point, so a group turns and scales about the
      // middle of the sprite, not the middle of what it contains.
      origin = spriteSize_ * 0.5f;
      haveOrigin = true;
    } else {
      return ctx_.fail(member(path, "type"), "unknown shape type \"" + type +
                                                 "\" (expected rect, roundrect, circle, ellipse, polygon, star, "
                                                 "path, line, arc or group)");
    }
#undef SHAPE_COMMON
    // Unknown keys noted by checkKeys stop the shape here, once its geometry has been read.
    if (!ok) return false;

    if (const Json* rj = get(s, "rule")) {
      if (!readName(*rj, member(path, "rule"), ctx_, rule,
                    {{"nonzero", FillRule::NonZero}, {"evenodd", FillRule::EvenOdd}}))
        return false;
    }

    // Line-like shapes: the body is a stroke with this paint and width.
    StrokeSpec body;
    // Lines and open arcs have no area, so their colour and width are required here. Caps and
    // joins are set to round before the optional keys are read, which makes round the default for
    // them whatever StrokeStyle starts with.
    if (!closedShape) {
      const Json* cj = get(s, "color");
      const Json* wj = get(s, "width");
      if (!cj) return ctx_.fail(member(path, "color"), "missing");
      if (!wj) return ctx_.fail(member(path, "width"), "missing");
      if (!readPaint(*cj, member(path, "color"), ctx_, body.paint)) return false;
      if (!readNumber(*wj, member(path, "width"), ctx_, body.style.width, 0.0f, 1e4f)) return false;
      if (body.style.width <= 0.0f) return ctx_.fail(member(path, "width"), "must be above 0");
      body.style.cap = LineCap::Round;
      body.style.join = LineJoin::Round;
      if (const Json* v = get(s, "cap"); v && !readCap(*v, member(path, "cap"), ctx_, body.style.cap)) return false;
      if (const Json* v = get(s, "join"); v && !readJoin(*v, member(path, "join"), ctx_, body.style.join)) return false;
    } else if (get(s, "width") || get(s, "cap") || get(s, "join") || get(s, "color")) {
      // Of the closed shapes only a pie arc can get here, because its key list is shared with open
      // arcs. For the others checkKeys has already refused these keys.
      return ctx_.fail(path,
                       "\"width\", \"cap\", \"join\" and \"color\" belong to lines and open arcs; a filled "
                       "shape takes \"fill\" and \"stroke\"");
    }

    // Transform about the origin: translate, then rotate and scale about the origin.
    float rotate = 0.0f, opacity = 1.0f;
    Vec2 scale(1.0f), translate(0.0f);
    BlendMode blend = BlendMode::Normal;
    if (const Json* v = get(s, "rotate"); v && !readNumber(*v, member(path, "rotate"), ctx_, rotate)) return false;
    if (const Json* v = get(s, "opacity"); v && !readNumber(*v, member(path, "opacity"), ctx_, opacity, 0.0f, 1.0f))
      return false;
    if (const Json* v = get(s, "translate"); v && !readVec2(*v, member(path, "translate"), ctx_, translate))
      return false;
    if (const Json* v = get(s, "scale")) {
      if (v->is_array()) {
        if (!readVec2(*v, member(path, "scale"), ctx_, scale)) return false;
      } else if (readNumber(*v, member(path, "scale"), ctx_, scale.x)) {
        scale.y = scale.x;
      } else {
        return false;
      }
      // A scale of 0 would flatten the shape to nothing. Negative factors are accepted and mirror
      // it about the origin.
      if (scale.x == 0.0f || scale.y == 0.0f) return ctx_.fail(member(path, "scale"), "must not be 0");
    }
    if (const Json* v = get(s, "origin")) {
      if (!readVec2(*v, member(path, "origin"), ctx_, origin)) return false;
      haveOrigin = true;
    }
    if (const Json* v = get(s, "blend"); v && !readName(*v, member(path, "blend"), ctx_, blend,
                                                        {{"normal", BlendMode::Normal}, {"erase", BlendMode::Erase}}))
      return false;
    // Polygons, paths and lines have set no origin so far, so they use the middle of their path's
    // bounds. This has to come after the "origin" key is read, as that key takes precedence.
    if (!haveOrigin) {
      const Vec4 b = shapePath.controlBounds();
      origin = Vec2(b.x + b.z, b.y + b.w) * 0.5f;
    }
    // The rightmost factor acts first: the origin moves to zero, then come scale and rotation,
    // then the move back plus the translation. With origin (10, 0), scale 2, no rotation and
    // translate (5, 0), the point (12, 0) becomes (2, 0), (4, 0) and finally (19, 0).
    const Affine2 local = Affine2::translate(translate.x + origin.x, translate.y + origin.y) * Affine2::rotate(rotate) *
                          Affine2::scale(scale.x, scale.y) * Affine2::translate(-origin.x, -origin.y);
    const Affine2 xf = parent * local;

    if (type == "group") {
      const Json* list = get(s, "shapes");
      if (!list) return ctx_.fail(member(path, "shapes"), "missing");
      if (depth >= kMaxGroupDepth) return ctx_.fail(path, "groups nest too deep");
      // A fully opaque group with normal blending needs no layer and paints straight on the
      // canvas. Its "erase" shapes therefore act on everything painted there so far, whereas on a
      // layer they act only on the group's own contents.
      if (opacity >= 1.0f && blend == BlendMode::Normal) return shapes(*list, member(path, "shapes"), xf, depth + 1);
      // Group opacity and cut-outs apply to the group as a whole, so it draws on a layer.
      RasterCanvas layer(canvas_.width(), canvas_.height());
      // The layer has the canvas's size and the children get the same full transform, so its
      // pixels line up with the canvas when it is composited. Sharing ctx_ keeps the children's
      // errors in the one list.
      Drawer sub(ctx_, layer, spriteSize_);
      if (!sub.shapes(*list, member(path, "shapes"), xf, depth + 1)) return false;
      canvas_.composite(layer, opacity, blend);
      return true;
    }

    std::optional<Paint> fill;
    std::optional<StrokeSpec> stroke;
    if (const Json* f = get(s, "fill")) {
      Paint p;
      if (!readPaint(*f, member(path, "fill"), ctx_, p)) return false;
      fill = std::move(p);
    }
    if (const Json* st = get(s, "stroke")) {
      StrokeSpec sp;
      if (!readStroke(*st, member(path, "stroke"), ctx_, sp)) return false;
      stroke = std::move(sp);
    }
    if (closedShape && !fill && !stroke) return ctx_.fail(path, "draws nothing: give it a \"fill\" or a \"stroke\"");

    // Set anew for each drawn shape with the complete transform from the sprite's base down, so
    // nothing needs restoring after a group.
    canvas_.setTransform(xf);
    if (closedShape) {
      // Fill goes first so that the outline covers the fill's edge. Opacity is applied to each of
      // the two separately, so with a half-transparent shape the fill shows through the inner half
      // of its outline.
      if (fill) canvas_.fill(shapePath, *fill, rule, opacity, blend);
      if (stroke) canvas_.stroke(shapePath, stroke->paint, stroke->style, opacity, blend);
      return true;
    }
    // An outlined line: a wider line in the outline paint beneath a narrower body, so the
    // outline straddles the body's edge just as a shape's stroke does.
    if (stroke) {
      // Only paint and width come from "stroke"; cap and join follow the body so both lines have
      // the same form. A body of width 10 with an outline of 2 gives lines of 12 and 8, leaving
      // the outline visible from 4 to 6 on either side of the centre line. If the outline is as
      // wide as the body or wider, just the outline is drawn.
      StrokeStyle outer = body.style;
      outer.width = body.style.width + stroke->style.width;
      canvas_.stroke(shapePath, stroke->paint, outer, opacity, blend);
      StrokeStyle inner = body.style;
      inner.width = body.style.width - stroke->style.width;
      if (inner.width > 0.0f) canvas_.stroke(shapePath, body.paint, inner, opacity, blend);
    } else {
      canvas_.stroke(shapePath, body.paint, body.style, opacity, blend);
    }
    return true;
  }

  Ctx& ctx_;
  RasterCanvas& canvas_;
  // Size as written in the sheet, before scaling, because group origins are given in the same
  // coordinates as the shapes.
  Vec2 spriteSize_;
};

std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) {
    if (!s.empty()) s += '\n';
    s += l;
  }
  return s;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  // The length test must come first: for a shorter s the subtraction would wrap round and substr
  // would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// The pointer leads into the sheet's own vector, so it is valid only while the sheet lives and is
// not packed again.
const SheetSprite* SpriteSheet::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : &sprites_[it->second];
}

// Expects images[i] to be the picture of sprites[i], with every image at least one pixel in each
// direction. It fills in the rect of each sprite. On failure the sheet's atlas, sprites and name
// index are left untouched. label_ has to be set beforehand, since the error text uses it.
bool SpriteSheet::pack(std::vector<SheetSprite> sprites, const std::vector<Image>& images, int padding,
                       std::string* error) {
  padding = std::clamp(padding, 0, 64);
  std::vector<stbrp_rect> rects(sprites.size());
  double area = 0;
  int maxW = 1, maxH = 1;
  for (size_t i = 0; i < sprites.size(); ++i) {
    // The id carries the sprite's index, and the copying loop below uses it to match each placed
    // rectangle to its image.
    rects[i].id = int(i);
    rects[i].w = images[i].width() + 2 * padding;
    rects[i].h = images[i].height() + 2 * padding;
    area += double(rects[i].w) * rects[i].h;
    maxW = std::max(maxW, rects[i].w);
    maxH = std::max(maxH, rects[i].h);
  }
  // Power-of-two sizes by area, squarer first.
  std::vector<std::pair<int, int>> sizes;
  // Keeps the sizes that could hold the sprites: wide and high enough for the largest padded one,
  // with enough total area, and no more than 8 times longer than wide. Enough area does not prove
  // that the rectangles fit, so several candidates are kept and tried.
  for (int w = 1; w <= kMaxAtlasSize; w *= 2)
    for (int h = 1; h <= kMaxAtlasSize; h *= 2)
      if (w >= maxW && h >= maxH && double(w) * h >= area && std::max(w, h) <= 8 * std::min(w, h))
        sizes.emplace_back(w, h);
  std::sort(sizes.begin(), sizes.end(), [](auto& a, auto& b) {
    // Smallest area wins, then the squarer form, then the wider one. Among sizes of 32768 pixels,
    // 256x128 and 128x256 both differ by 128 and come before 512x64, which differs by 448; 256x128
    // is tried first.
    const long aa = long(a.first) * a.second, bb = long(b.first) * b.second;
    if (aa != bb) return aa < bb;
    const int da = std::abs(a.first - a.second), db = std::abs(b.first - b.second);
    if (da != db) return da < db;
    return a.first > b.first;
  });
  int atlasW = 0, atlasH = 0;
  for (auto [w, h] : sizes) {
    stbrp_context ctx;
    // One node per column of the target. With fewer nodes stb_rect_pack would round widths up to
    // save memory and pack less tightly.
    std::vector<stbrp_node> nodes(static_cast<size_t>(w));
    stbrp_init_target(&ctx, w, h, nodes.data(), w);
    for (auto& r : rects) r.was_packed = 0;
    // The call reports success only when every rectangle was placed, so the first size that
    // succeeds is the best in the sorted order. An empty list needs no packing and takes the first
    // candidate.
    if (rects.empty() || stbrp_pack_rects(&ctx, rects.data(), int(rects.size()))) {
      atlasW = w;
      atlasH = h;
      break;
    }
  }
  if (atlasW == 0) {
    if (error)
      *error = label_ + ": the sprites do not fit in a " + std::to_string(kMaxAtlasSize) + "x" +
               std::to_string(kMaxAtlasSize) + " atlas";
    return false;
  }
  Image atlas(atlasW, atlasH);
  for (const stbrp_rect& r : rects) {
    const size_t i = size_t(r.id);
    const Image& img = images[i];
    // Top-left pixel of the sprite proper, inside its padding. With padding 2 and a rectangle at
    // (0, 0) the sprite starts at (2, 2), and columns 0 and 1 repeat its column 0, so filtered
    // sampling at the edge does not pick up a neighbour's colour.
    const int x0 = r.x + padding, y0 = r.y + padding;
    // The sprite, and its edge pixels repeated across its padding.
    for (int y = -padding; y < img.height() + padding; ++y)
      for (int x = -padding; x < img.width() + padding; ++x)
        atlas.set(x0 + x, y0 + y, img.at(std::clamp(x, 0, img.width() - 1), std::clamp(y, 0, img.height() - 1)));
    // The stored rect leaves out the padding, so drawing uses the sprite's own pixels.
    sprites[i].rect = {x0, y0, img.width(), img.height()};
  }
  atlas_ = std::move(atlas);
  sprites_ = std::move(sprites);
  byName_.clear();
  for (size_t i = 0; i < sprites_.size(); ++i) byName_.emplace(sprites_[i].name, i);
  return true;
}

// Builds a sheet from parsed JSON, or returns null and, when error is given, the collected
// problems with one on each line.
std::shared_ptr<SpriteSheet> SpriteSheet::fromJson(const Json& json, const std::string& label, std::string* error) {
  Ctx ctx;
  ctx.label = label;
  auto finish = [&]() -> std::shared_ptr<SpriteSheet> {
    if (error) *error = joinLines(ctx.errors);
    return nullptr;
  };
  if (!json.is_object()) {
    ctx.fail("", "expected an object with \"sprites\"");
    return finish();
  }
  checkKeys(json, "", {"sprites", "pixelsPerUnit", "padding", "scale"}, ctx);
  float ppu = 100.0f, scale = 1.0f;
  int padding = kDefaultPadding;
  // Results of these reads are not looked at one by one: a failure leaves the default in place and
  // lands in ctx.errors, which is tested before the sprites are touched.
  if (const Json* v = get(json, "pixelsPerUnit")) readNumber(*v, "pixelsPerUnit", ctx, ppu, 0.001f, 1e5f);
  if (const Json* v = get(json, "scale")) readNumber(*v, "scale", ctx, scale, 0.01f, 16.0f);
  if (const Json* v = get(json, "padding")) readInt(*v, "padding", ctx, padding, 0, 64);
  const Json* list = get(json, "sprites");
  if (!list) ctx.fail("sprites", "missing");
  else if (!list->is_array() || list->empty()) ctx.fail("sprites", "expected a non-empty list of sprites");
  if (!ctx.errors.empty()) return finish();

  std::vector<SheetSprite> sprites;
  std::vector<Image> images;
  // Sizes first: sprites that cannot fit together are refused before any is drawn.
  double totalArea = 0;
  for (const Json& sj : *list) {
    // Entries without a usable size add nothing here, because the main loop reports them properly.
    // Sizes are limited before scaling so that one absurd number cannot dominate the sum. A 100x50
    // sprite at scale 2 with padding 2 counts as 204 * 104 = 21216 pixels.
    const Json* sz = sj.is_object() ? get(sj, "size") : nullptr;
    if (sz && sz->is_array() && sz->size() == 2 && (*sz)[0].is_number() && (*sz)[1].is_number())
      totalArea += (std::clamp((*sz)[0].get<double>(), 0.0, double(kMaxSpriteSize)) * scale + 2 * padding) *
                   (std::clamp((*sz)[1].get<double>(), 0.0, double(kMaxSpriteSize)) * scale + 2 * padding);
  }
  if (totalArea > double(kMaxAtlasSize) * kMaxAtlasSize) {
    ctx.fail("sprites", "together larger than a " + std::to_string(kMaxAtlasSize) + "x" +
                            std::to_string(kMaxAtlasSize) + " atlas");
    return finish();
  }
  std::set<std::string, std::less<>> names;
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string path = element("sprites", i);
    const Json& sj = (*list)[i];
    // Cleared for every entry, so that a message about a nameless sprite does not carry the name
    // of the one before.
    ctx.sprite.clear();
    if (!sj.is_object()) {
      ctx.fail(path, "expected a sprite object");
      continue;
    }
    // Taken before the keys are checked, so that even complaints about unknown keys can name the
    // sprite. The name is validated separately below.
    if (const Json* n = get(sj, "name"); n && n->is_string()) ctx.sprite = n->get<std::string>();
    if (!checkKeys(sj, path, {"name", "size", "pivot", "pixelsPerUnit", "border", "shapes"}, ctx)) continue;
    SheetSprite sp;
    const Json* n = get(sj, "name");
    if (!n || !n->is_string() || n->get_ref<const std::string&>().empty()) {
      ctx.fail(member(path, "name"), "missing or not a non-empty text");
      continue;
    }
    sp.name = n->get<std::string>();
    // The name is recorded before the rest of the sprite is checked, so a repeat is refused even
    // when the first holder of the name turns out to be faulty.
    if (!names.insert(sp.name).second) {
      ctx.fail(member(path, "name"), "a second sprite with this name");
      continue;
    }
    int size[2] = {0, 0};
    const Json* sz = get(sj, "size");
    if (!sz || !sz->is_array() || sz->size() != 2) {
      ctx.fail(member(path, "size"), "expected [width, height] in pixels");
      continue;
    }
    if (!readInt((*sz)[0], element(member(path, "size"), 0), ctx, size[0], 1, kMaxSpriteSize) ||
        !readInt((*sz)[1], element(member(path, "size"), 1), ctx, size[1], 1, kMaxSpriteSize))
      continue;
    // The sheet's value is the default, and a sprite's own "pixelsPerUnit" overrides it.
    sp.pixelsPerUnit = ppu;
    bool ok = true;
    if (const Json* v = get(sj, "pixelsPerUnit"))
      ok = readNumber(*v, member(path, "pixelsPerUnit"), ctx, sp.pixelsPerUnit, 0.001f, 1e5f) && ok;
    if (const Json* v = get(sj, "pivot")) ok = readVec2(*v, member(path, "pivot"), ctx, sp.pivot) && ok;
    if (const Json* v = get(sj, "border")) {
      if (readFloats(*v, member(path, "border"), ctx, &sp.border.x, 4, "[left, bottom, right, top] in pixels")) {
        // The four values are left, bottom, right and top in x, y, z and w. Opposite insets may
        // just meet but not overlap: for a sprite 10 wide, 5 and 5 pass while 6 and 5 are refused.
        // They are compared with the unscaled size, as they are scaled only later.
        if (sp.border.x < 0 || sp.border.y < 0 || sp.border.z < 0 || sp.border.w < 0)
          ok = ctx.fail(member(path, "border"), "insets must not be negative");
        else if (sp.border.x + sp.border.z > float(size[0]) || sp.border.y + sp.border.w > float(size[1]))
          ok = ctx.fail(member(path, "border"), "insets are larger than the sprite");
      } else {
        ok = false;
      }
    }
    const Json* shapes = get(sj, "shapes");
    if (!shapes) ok = ctx.fail(member(path, "shapes"), "missing");
    if (!ok) continue;

    // Halves round away from zero, so 33 pixels at scale 0.5 give 17. The lower limit of 1 keeps a
    // tiny sprite from vanishing, and pack relies on images not being empty.
    const int w = std::max(1, int(std::lround(float(size[0]) * scale)));
    const int h = std::max(1, int(std::lround(float(size[1]) * scale)));
    // Refused before drawing, so a typo cannot ask for gigabytes.
    if (w > kMaxSpriteSize || h > kMaxSpriteSize) {
      ctx.fail(member(path, "size"), "larger than " + std::to_string(kMaxSpriteSize) + " pixels at the sheet's scale");
      continue;
    }
    RasterCanvas canvas(w, h);
    // Shapes are written in sprite pixels with y up from the bottom-left corner.
    const Affine2 base{scale, 0.0f, 0.0f, -scale, 0.0f, float(h)};
    // The base transform turns a point (x, y) into (x * scale, h - y * scale), since canvas rows
    // run downwards. For a 10x10 sprite at scale 2, (0, 0) lands at (0, 20) and (10, 10) at (20,
    // 0). Group origins need the unscaled size, because scaling is already in the base.
    Drawer drawer(ctx, canvas, Vec2(float(size[0]), float(size[1])));
    if (!drawer.shapes(*shapes, member(path, "shapes"), base, 0)) continue;
    // Raised together with the pixel count so the sprite keeps its size in units: 100 pixels at
    // 100 per unit and 200 pixels at 200 per unit both measure 1. The border is in pixels too and
    // must follow, while the pivot is passed on as written.
    sp.pixelsPerUnit *= scale;
    sp.border *= scale;
    // Both lists grow together and only for sprites that passed every step, which keeps their
    // indices matched for pack.
    images.push_back(canvas.toImage());
    sprites.push_back(std::move(sp));
  }
  ctx.sprite.clear();
  // One bad sprite refuses the whole sheet. Waiting until here lets the problems of all sprites be
  // gathered first.
  if (!ctx.errors.empty()) return finish();

  auto sheet = std::make_shared<SpriteSheet>();
  sheet->label_ = label;
  std::string why;
  if (!sheet->pack(std::move(sprites), images, padding, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  return sheet;
}

// A syntax error gives a single message, since without a parsed document there are no keys to
// check. Otherwise the outcome is that of fromJson.
std::shared_ptr<SpriteSheet> SpriteSheet::parse(std::string_view text, const std::string& label, std::string* error) {
  std::string why;
  std::optional<Json> json = parseJson(text, &why);
  if (!json) {
    if (error) *error = label + ": " + why;
    return nullptr;
  }
  return fromJson(*json, label, error);
}

// Makes a sheet with one sprite that covers the whole image, without padding or repacking. Size
// and names are taken before the values they come from are moved away, so the order of the
// statements matters.
std::shared_ptr<SpriteSheet> SpriteSheet::fromImage(Image image, std::string spriteName, float pixelsPerUnit) {
  auto sheet = std::make_shared<SpriteSheet>();
  sheet->label_ = spriteName;
  SheetSprite sp;
  sp.name = std::move(spriteName);
  sp.pixelsPerUnit = pixelsPerUnit;
  sp.rect = {0, 0, image.width(), image.height()};
  sheet->atlas_ = std::move(image);
  sheet->byName_.emplace(sp.name, 0);
  sheet->sprites_.push_back(std::move(sp));
  return sheet;
}

std::shared_ptr<SpriteSheet> SpriteSheet::loadFile(const fs::path& file, std::string* error) {
  const std::string label = Resources::displayName(file);
  std::optional<std::string> bytes = readFileBytes(file);
  if (!bytes) {
    if (error) *error = label + ": cannot read the file";
    return nullptr;
  }
  const std::string name = file.filename().string();
  // A name ending in ".json" is read as a sheet description; any other file is handed to the image
  // decoder whatever its extension. The test is case-sensitive.
  if (endsWith(name, ".json")) {
    auto sheet = parse(*bytes, label, error);
    return sheet;
  }
  std::string why;
  auto img = Image::decode({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, &why);
  if (!img) {
    if (error) *error = label + ": " + why;
    return nullptr;
  }
  auto sheet = fromImage(std::move(*img), file.stem().string());
  // Replaces the label set by fromImage, which was the bare sprite name, with the file's display
  // name. The sprite itself stays named after the file without its extension.
  sheet->label_ = label;
  return sheet;
}

// Splits at the first comma: "a,b,c" is sheet "a" and name "b,c". "a," counts as having a name,
// though an empty one, which differs from plain "a". Both parts are views into ref, so its text
// must outlive the result.
SpriteReference splitSpriteReference(std::string_view ref) {
  const size_t comma = ref.find(',');
  if (comma == std::string_view::npos) return {ref, {}, false};
  return {ref.substr(0, comma), ref.substr(comma + 1), true};
}

namespace {

// Created on first use. The loader logs the reasons for a failure and returns null, which the
// cache keeps, so later requests for the same sheet get null without loading or logging again.
ResourceCache<SpriteSheet>& sheetCache() {
  static ResourceCache<SpriteSheet> cache(AssetKind::Sheet, [](const fs::path& file, const std::string&) {
    std::string why;
    std::shared_ptr<const SpriteSheet> sheet = SpriteSheet::loadFile(file, &why);
    if (!sheet) log::error(why);
    return sheet;
  });
  return cache;
}

// References already warned about, kept as whole texts, so two missing names in the same sheet
// each get their own warning. The mutex guards the set both here and in the clearing hook.
struct MissWarnings {
  std::mutex mutex;
  std::set<std::string, std::less<>> seen;
  uint64_t hook = 0;
};

MissWarnings& missWarnings() {
  static MissWarnings* w = [] {
    auto* m = new MissWarnings();  // lives for the program, like the hook it registers
    m->hook = Resources::onClearCaches([m] {
      std::lock_guard lock(m->mutex);
      m->seen.clear();
    });
    return m;
  }();
  return *w;
}

}  // namespace

SheetPtr loadSheet(std::string_view path) { return sheetCache().get(path); }

// Gives sheet and sprite together, or both empty when the reference is empty, the sheet is
// unusable or it lacks the name. Returning the sheet along with the sprite matters, because the
// sprite pointer leads into it.
SpriteLookup findSprite(std::string_view reference) {
  if (reference.empty()) return {};
  const SpriteReference ref = splitSpriteReference(reference);
  SpriteLookup out;
  out.sheet = loadSheet(ref.sheet);
  // Silent here, as the cache has already reported the missing or broken sheet.
  if (!out.sheet) return {};
  // Without a comma the reference means the first sprite, which for a plain image is the whole
  // picture.
  if (!ref.hasName) {
    if (!out.sheet->sprites().empty()) out.sprite = &out.sheet->sprites()[0];
    return out;
  }
  out.sprite = out.sheet->find(ref.name);
  if (!out.sprite) {
    MissWarnings& w = missWarnings();
    std::lock_guard lock(w.mutex);
    // The second value of emplace is true only when the text was not yet in the set, so testing
    // and recording are one step under the lock.
    if (w.seen.emplace(reference).second)
      log::warn("sprite sheet \"" + std::string(ref.sheet) + "\" has no sprite \"" + std::string(ref.name) + "\"");
    // Dropped so that a caller testing either member sees the lookup as failed.
    out.sheet.reset();
  }
  return out;
}

// Loads the file afresh, past the cache and without logging, and throws the sheet away. An empty
// result means that it loaded. Otherwise the joined error text is split back into one entry per
// line.
std::vector<std::string> checkSheetFile(const fs::path& file) {
  std::string why;
  std::vector<std::string> problems;
  if (SpriteSheet::loadFile(file, &why)) return problems;
  size_t start = 0;
  // Start may equal the length, after a final line break or for an empty text. The search then
  // finds nothing, the empty line is skipped and the loop ends.
  while (start <= why.size()) {
    const size_t end = why.find('\n', start);
    std::string line = why.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) problems.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Keeps the promise that a failed load yields at least one entry, even if no reason was given.
  if (problems.empty()) problems.push_back(Resources::displayName(file) + ": cannot load the sheet");
  return problems;
}

}  // namespace engine
