// The command line's grammar for parameter values and sizes.

#include "host/cli/ParamValues.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace Tavrolin::Fill::Cli {

namespace {

// Every usage fault in this file ends here as a thrown UsageError; being [[noreturn]], a switch
// case can end on a call to it with no break or return after it.
[[noreturn]] void fail(const std::string& message) { throw UsageError(message); }

// Keeps empty fields, so "1,,2" gives three parts; an empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // std::getline yields no field after a final separator, so this adds the empty one: "1,2," is
    // three parts with the last empty, and that part then fails its number check instead of being
    // dropped.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

// ASCII letters only; other bytes pass through unchanged, so EqualNoCase and EditDistance ignore
// case only for A to Z.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

// The user's text is quoted as given, untrimmed, so the message shows exactly what was typed.
[[noreturn]] void wrongValue(const std::string& name, const std::string& text, const std::string& expected) {
    fail("wrong value \"" + text + "\" for \"" + name + "\": expected " + expected);
}

// A number with an optional "%" after it (blanks allowed around both).
bool parseMaybePercent(const std::string& text, double& value, bool& percent) {
    // `percent` is set from the trailing "%" before the number is read, so it can be true even
    // when false is returned; "%" alone leaves an empty number and fails.
    std::string t = Trim(text);
    percent = !t.empty() && t.back() == '%';
    if (percent) t.pop_back();
    return ParseNumber(t, value);
}

// Both ends are included, so a channel of exactly 0 or 255 and an alpha of exactly 1 are accepted.
bool inside(double v, double low, double high) { return v >= low && v <= high; }

// The channels of "#RGB" (each digit doubled), "#RRGGBB" or "#AARRGGBB"
// (alpha first); with `straight`, of "#RRGGBBAA" (alpha last) instead of the
// alpha-first form.
bool parseHex(const std::string& t, double argb[4], bool straight = false) {
    // Both callers pass only text whose first character is '#', so the size is at least 1 and the
    // digit count cannot wrap.
    const size_t digits = t.size() - 1;
    if ((digits != 3 && digits != 6 && digits != 8) || t[0] != '#' ||
        t.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    std::string hex = t.substr(1);
    // Worked: "#F80" becomes "FF8800", read as 0xFF8800, giving alpha 255, red 255, green 136,
    // blue 0.
    if (digits == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    // Only eight digits carry an alpha to move, so rgba(#RGB) and rgba(#RRGGBB) are refused.
    if (straight && digits != 8) return false;
    // At most eight hex digits reach here, so the value fits in 32 bits.
    unsigned long bits = std::strtoul(hex.c_str(), nullptr, 16);
    // Worked: 0x11223344 becomes 0x00112233 | 0x44000000 = 0x44112233, so alpha is 0x44 and red
    // 0x11.
    if (straight) bits = (bits >> 8) | ((bits & 0xFF) << 24); // RRGGBBAA to AARRGGBB
    // Six digits, including a doubled three-digit form, carry no alpha and are opaque; only eight
    // digits take alpha from the top byte.
    argb[0] = hex.size() == 8 ? static_cast<double>((bits >> 24) & 0xFF) : 255.0;
    argb[1] = static_cast<double>((bits >> 16) & 0xFF);
    argb[2] = static_cast<double>((bits >> 8) & 0xFF);
    argb[3] = static_cast<double>(bits & 0xFF);
    return true;
}

// The CSS colour names, as 0xRRGGBB; "transparent" is handled on its own.
struct NamedColor {
    const char* name;
    unsigned long rgb;
};
// A linear table: parseName takes the first name that matches in any case, and ColorNames lists
// the names in this order.
const NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// A CSS colour name in any case ("SteelBlue"), or "transparent".
bool parseName(const std::string& t, double argb[4]) {
    // Unlike every named colour, "transparent" also zeroes the alpha.
    if (EqualNoCase(t, "transparent")) {
        argb[0] = argb[1] = argb[2] = argb[3] = 0;
        return true;
    }
    // Compared in any case, so "SteelBlue" and "STEELBLUE" both match.
    for (const NamedColor& c : kNamedColors)
        if (EqualNoCase(t, c.name)) {
            argb[0] = 255;
            argb[1] = static_cast<double>((c.rgb >> 16) & 0xFF);
            argb[2] = static_cast<double>((c.rgb >> 8) & 0xFF);
            argb[3] = static_cast<double>(c.rgb & 0xFF);
            return true;
        }
    return false;
}

// "R,G,B" (three parts) or "R,G,B,A" (four), each within [0, scale] for the
// colour channels and [0, 1] for alpha; scaled to 0..255 and rounded.
bool parseChannels(const std::string& text, size_t count, double scale, double argb[4]) {
    // The part count must match exactly, so ParseColor can try three parts and then four on the
    // same text without either accepting the other.
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != count) return false;
    // Alpha stays 1, opaque, when only three parts are given.
    double v[4] = {0, 0, 0, 1};
    for (size_t k = 0; k < count; ++k)
        if (!ParseNumber(parts[k], v[k]) || !inside(v[k], 0, k < 3 ? scale : 1.0)) return false;
    // Worked: rgba(255,128,0,0.5) gives alpha round(127.5) = 128, red 255, green 128, blue 0; the
    // bare form "1,0.5,0" gives red 255, green 128, blue 0, alpha 255.
    argb[0] = std::round(v[3] * 255.0);
    for (int k = 0; k < 3; ++k) argb[k + 1] = std::round(v[k] / scale * 255.0);
    return true;
}

// The inside of "NAME(...)" when `text` is that, in any case.
bool function(const std::string& text, const char* name, std::string& inner) {
    const size_t n = std::strlen(name);
    // Needs room for the name and both parentheses; the name is compared in any case, so "RGB("
    // matches "rgb".
    if (text.size() < n + 2 || !EqualNoCase(text.substr(0, n), name)) return false;
    // Trimming lets blanks sit between the name and "(", as in "rgb (1,2,3)"; with the name "rgb",
    // "rgba(...)" leaves "a(...)", which fails the parenthesis test.
    const std::string rest = Trim(text.substr(n));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
    // The inner text is not trimmed here; the part parsers trim each piece.
    inner = rest.substr(1, rest.size() - 2);
    return true;
}

} // namespace

const char* const kColorForms =
    "#RGB, #RRGGBB, #AARRGGBB (alpha first), rgba(#RRGGBBAA) (alpha last), a CSS colour name such as steelblue, "
    "rgb(R,G,B) or rgba(R,G,B,A) with R, G, B 0 to 255 and A 0 to 1, or R,G,B[,A] each 0 to 1";

std::string FormatNumber(double value) {
    char text[64];
    // "%g" keeps six significant digits: 0.5 gives "0.5", 1234567 gives "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Trim(const std::string& text) {
    // Only spaces and tabs count as blanks; newlines and other whitespace are kept.
    const auto first = text.find_first_not_of(" \t");
    // An empty or all-blank text gives "".
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    // Texts of different lengths never match, so a prefix is never equal to the whole.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ParseNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    // strtod also reads "inf", "nan" and hexadecimal numbers; none is a value
    // a user means here.
    if (t.empty() || t.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    // Cleared so that a stale errno from an earlier call cannot fail this one; strtod sets ERANGE
    // on overflow such as "1e999".
    errno = 0;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    // The end test rejects what the character filter lets through but strtod stops early on, such
    // as "1-2" or "1e".
    return errno == 0 && end == t.c_str() + t.size() && std::isfinite(value);
}

bool ParsePositiveInt(const std::string& text, long max, long& value) {
    double v = 0;
    // Any whole-valued form passes: "2", "2.0" and "1e2" (100); "2.5", "0" and values above max
    // fail.
    if (!ParseNumber(text, v) || v != std::floor(v) || v < 1 || v > static_cast<double>(max)) return false;
    value = static_cast<long>(v);
    return true;
}

int ParseInt(const std::string& text, int min, int max, const char* what) {
    const std::string t = Trim(text);
    char* end = nullptr;
    errno = 0;
    // Unlike ParseNumber, this reads only decimal integer digits with an optional sign, so "2.0"
    // and "1e1" leave text after the number and fail.
    const long v = std::strtol(t.c_str(), &end, 10);
    // ERANGE catches values beyond long before the range test; an empty text leaves end at a '\0',
    // so the t.empty() test is what refuses it.
    if (t.empty() || *end != '\0' || errno == ERANGE || v < min || v > max)
        fail(std::string(what) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
             ", not \"" + text + "\"");
    return static_cast<int>(v);
}

void ParseSize(const std::string& text, long max, long& width, long& height, const char* what) {
    // The first x or X splits: "640x400" gives 640 and 400, while "640x400x2" leaves "400x2" as
    // the height, which fails.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || !ParsePositiveInt(text.substr(0, x), max, width) ||
        !ParsePositiveInt(text.substr(x + 1), max, height))
        fail(std::string("wrong ") + what + " \"" + text + "\": expected WxH with whole numbers from 1 to " +
             std::to_string(max));
}

// Null names give an empty list; a trailing "|" adds an empty last choice, since split keeps it.
std::vector<std::string> SplitChoices(const char* text) { return split(text ? text : "", '|'); }

int MatchChoice(const std::vector<std::string>& choices, const std::string& text, bool allowPrefix) {
    const std::string t = Trim(text);
    // Exact text is tried first so that two choices differing only in case each stay reachable.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == t) return static_cast<int>(i) + 1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (EqualNoCase(choices[i], t)) return static_cast<int>(i) + 1;
    // Choices of the same length as the text are skipped below, since the whole-text passes above
    // already compared them.
    if (allowPrefix && !t.empty()) {
        int found = 0;
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].size() > t.size() && EqualNoCase(choices[i].substr(0, t.size()), t))
                found = found ? -1 : static_cast<int>(i) + 1;
        if (found > 0) return found;
    }
    long number = 0;
    // Tried after the text: "2" against "A|B|C" gives 2, and "4" exceeds the count and gives 0.
    if (ParsePositiveInt(t, static_cast<long>(choices.size()), number)) return static_cast<int>(number);
    return 0;
}

bool ParseColor(const std::string& text, double argb[4]) {
    const std::string t = Trim(text);
    std::string inner;
    // A leading '#' commits to the hex forms; a bad hex text fails without trying names or
    // channels.
    if (!t.empty() && t[0] == '#') return parseHex(t, argb);
    if (function(t, "rgba", inner)) {
        const std::string hex = Trim(inner);
        // Inside rgba(), a '#' selects the alpha-last hex form; anything else must be four
        // channels on the 0..255 scale.
        return !hex.empty() && hex[0] == '#' ? parseHex(hex, argb, true) : parseChannels(inner, 4, 255.0, argb);
    }
    if (function(t, "rgb", inner)) return parseChannels(inner, 3, 255.0, argb);
    // Names first, then the bare 0-to-1 channels: three parts, then four.
    return parseName(t, argb) || parseChannels(t, 3, 1.0, argb) || parseChannels(t, 4, 1.0, argb);
}

std::vector<std::string> ColorNames() {
    std::vector<std::string> names;
    for (const NamedColor& c : kNamedColors) names.push_back(c.name);
    // Added last, since the table holds only opaque names; it is offered to DidYouMean with them.
    names.push_back("transparent");
    return names;
}

size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the Levenshtein table at a time; letters compared in any case.
    std::vector<size_t> row(b.size() + 1);
    // The first row: turning "" into the first j letters of b takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at column j-1 before that cell is overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // Deletion (above + 1), insertion (left + 1), or a substitution or match from the
            // diagonal. Worked: "gren" to "green" gives 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            // This row's old value becomes the diagonal for the next column.
            diagonal = above;
        }
    }
    // With a empty, this is b.size(); with b empty, the loop leaves a.size().
    return row[b.size()];
}

std::string Nearest(const std::vector<std::string>& candidates, const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return "";
    // A third of the longer word may be wrong, at least one letter: enough
    // for a slip of the finger, not so much that any short word fits.
    std::string best;
    size_t bestDistance = SIZE_MAX;
    bool tie = false;
    for (const std::string& c : candidates) {
        const size_t d = EditDistance(c, t);
        // Worked: "stelblue" against "steelblue" has distance 1 and limit max(1, 9/3) = 3, so it
        // is kept; "red" against "tan" has distance 3 and limit 1, so it is skipped.
        if (d > std::max<size_t>(1, std::max(c.size(), t.size()) / 3)) continue;
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
            // A strictly closer candidate clears any tie found earlier.
            tie = false;
        } else if (d == bestDistance && !EqualNoCase(c, best)) {
            tie = true;
        }
    }
    // Two different candidates at the best distance give no suggestion, as does no candidate
    // within its limit.
    return tie ? "" : best;
}

std::string DidYouMean(const std::vector<std::string>& candidates, const std::string& text) {
    const std::string near = Nearest(candidates, text);
    return near.empty() ? "" : ": did you mean \"" + near + "\"?";
}

ParamValue ParseParamValue(const PF_ParamDef& def, const std::string& name, const std::string& text, int layerWidth,
                           int layerHeight) {
    const std::string t = Trim(text);
    double v = 0;
    bool percent = false;
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const std::vector<std::string> choices = SplitChoices(def.u.pd.namesptr);
        // 0 means no match; a match is 1-based, as the choice is stored.
        if (const int choice = MatchChoice(choices, t)) return ParamValue::scalar(choice);
        std::string list;
        // Worked: choices "Linear|Radial" list as "Linear", "Radial", each quoted.
        for (const std::string& c : choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
        wrongValue(
            name, text,
            "one of " + list + " or a number from 1 to " + std::to_string(choices.size()) + DidYouMean(choices, t));
    }
    case PF_Param_COLOR: {
        double argb[4];
        if (!ParseColor(t, argb)) wrongValue(name, text, kColorForms + DidYouMean(ColorNames(), t));
        // Alpha, red, green, blue, in ParseColor's order.
        return {{argb[0], argb[1], argb[2], argb[3]}};
    }
    case PF_Param_POINT: {
        // Split on the trimmed text; each part is trimmed again when its number is read.
        const std::vector<std::string> parts = split(t, ',');
        if (parts.size() != 2) wrongValue(name, text, "X,Y in layer pixels or X%,Y%");
        double c[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            if (!parseMaybePercent(parts[static_cast<size_t>(k)], c[k], percent))
                wrongValue(name, text, "X,Y in layer pixels or X%,Y%");
            // Each coordinate may carry "%" on its own, taken of the layer's width or height:
            // "50%,25%" on a 640x400 layer gives 320, 100.
            if (percent) c[k] = c[k] / 100.0 * (k == 0 ? layerWidth : layerHeight);
            // The host holds points as 16.16 fixed numbers.
            if (std::fabs(c[k]) >= 32767.0) wrongValue(name, text, "a point within -32767 to 32767 pixels");
        }
        return ParamValue::point(c[0], c[1]);
    }
    case PF_Param_ANGLE:
        // Only the 16.16 limit is checked; no angle range is enforced here.
        if (!ParseNumber(t, v) || std::fabs(v) >= 32767.0) wrongValue(name, text, "an angle in degrees");
        return ParamValue::scalar(v);
    case PF_Param_FLOAT_SLIDER: {
        // A slider the effect shows in percent takes its number with or
        // without the sign; any other refuses the sign.
        const bool inPercent = (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
        const std::string unit = inPercent ? "%" : "";
        std::ostringstream range;
        range << "a number from " << def.u.fs_d.valid_min << unit << " to " << def.u.fs_d.valid_max << unit;
        // A "%" is refused on a slider not shown in percent; where it is allowed, "50%" and "50"
        // both give 50.
        if (!parseMaybePercent(t, v, percent) || (percent && !inPercent)) wrongValue(name, text, range.str());
        // The slider's valid range, both ends included.
        if (v < def.u.fs_d.valid_min || v > def.u.fs_d.valid_max) wrongValue(name, text, range.str());
        return ParamValue::scalar(v);
    }
    case PF_Param_SLIDER:
    case PF_Param_FIX_SLIDER:
        // Plain and fixed sliders take any finite number; no range is checked here.
        if (!ParseNumber(t, v)) wrongValue(name, text, "a number");
        return ParamValue::scalar(v);
    case PF_Param_CHECKBOX: {
        const std::string l = lower(t);
        // Compared after lowering the case, so "ON" and "Yes" match.
        if (l == "on" || l == "true" || l == "yes" || l == "1") return ParamValue::scalar(1);
        if (l == "off" || l == "false" || l == "no" || l == "0") return ParamValue::scalar(0);
        wrongValue(name, text, "on or off");
    }
    // Layers, groups and any type not listed above end here.
    default: fail("\"" + name + "\" holds no value that can be set");
    }
}

int ParamIndex(const ParamRecords& records, const std::string& name) {
    // Nameless records (the ends of groups) hold nothing to set.
    if (name.empty()) fail("no parameter name before the \"=\" (tqfill params lists them)");
    // Only a positive result counts as an exact match.
    const int exact = FindParam(records, name);
    if (exact > 0) return exact;
    // As the exact lookup: a group start shares its name with the colour
    // after it, and the colour wins.
    std::vector<int> values, groups;
    // Starts at 1, so record 0 is never found here.
    for (int i = 1; i < records.paramCount(); ++i) {
        const PF_ParamDef& d = records.registered(i);
        if (!EqualNoCase(ParamName(d), name)) continue;
        (IsGroup(d) ? groups : values).push_back(i);
    }
    // A value record beats any number of same-named groups; groups count only when no value record
    // has the name.
    const std::vector<int>& found = values.empty() ? groups : values;
    if (found.size() == 1) return found[0];
    if (found.empty()) {
        std::vector<std::string> names;
        for (int i = 1; i < records.paramCount(); ++i) {
            const PF_ParamDef& d = records.registered(i);
            if (!IsGroup(d)) names.push_back(ParamName(d));
        }
        // Suggestions come only from value records, never group names.
        const std::string hint = DidYouMean(names, name);
        fail("no parameter named \"" + name + "\"" + (hint.empty() ? " (tqfill params lists them)" : hint));
    }
    std::string list;
    for (int i : found) list += (list.empty() ? "\"" : ", \"") + ParamName(records.registered(i)) + "\"";
    // Reached when two or more records of the chosen kind share the name in different case.
    fail("the name \"" + name + "\" fits " + list + ": give it as the effect spells it");
}

ParamSetting ParseSetting(const ParamRecords& records, const std::string& text, int layerWidth, int layerHeight,
                          const char* option) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        // "-s 640x400" is another tool's habit for a frame size.
        long width = 0, height = 0;
        const auto x = text.find_first_of("xX");
        // The --size hint is added only when the whole text reads as WxH within kMaxLayerSide.
        const bool size = x != std::string::npos && ParsePositiveInt(text.substr(0, x), kMaxLayerSide, width) &&
                          ParsePositiveInt(text.substr(x + 1), kMaxLayerSide, height);
        // Text without "=" always throws; the size test only changes the message.
        fail(std::string("wrong ") + option + " \"" + text + "\": expected NAME=VALUE" +
             (size ? "; for the frame's size give --size " + Trim(text) : ""));
    }
    ParamSetting setting;
    // The name is trimmed; the value is passed untrimmed, and ParseParamValue trims it but quotes
    // it as given.
    const int index = ParamIndex(records, Trim(text.substr(0, eq)));
    const PF_ParamDef& def = records.registered(index);
    setting.index = index;
    setting.name = ParamName(def);
    // Messages name the parameter as the effect spells it, not as typed.
    setting.value = ParseParamValue(def, setting.name, text.substr(eq + 1), layerWidth, layerHeight);
    return setting;
}

KeySetting ParseKey(const std::string& text) {
    const auto eq = text.find('=');
    // The '@' taken is the last one before the first '=', so a name may hold '@': "a@b@2=5" gives
    // name "a@b", seconds 2, value "5". With no '=', this stays npos and the call throws.
    const auto at = eq == std::string::npos ? std::string::npos : text.rfind('@', eq);
    if (at == std::string::npos) fail("wrong --key \"" + text + "\": expected NAME@SECONDS=VALUE");
    KeySetting key;
    key.text = text;
    key.name = Trim(text.substr(0, at));
    // Everything after the first '=', untrimmed, so a value may itself contain '=' or '@'.
    key.value = text.substr(eq + 1);
    const std::string seconds = text.substr(at + 1, eq - at - 1);
    // Seconds from 0 to 1e6, both ends included.
    if (!ParseNumber(seconds, key.seconds) || key.seconds < 0 || key.seconds > 1e6)
        fail("wrong time \"" + seconds + "\" in --key \"" + text + "\": expected seconds, 0 or more");
    return key;
}

} // namespace Tavrolin::Fill::Cli
