// What a user writes on tqfill's command line for the effect: parameter
// values ("NAME=VALUE") and sizes. Every subcommand that takes these uses
// this one grammar. It reads text only (no file, no module), so that a fuzzer
// can drive it with hand-made parameter records.
#pragma once

#include <string>
#include <vector>

#include "host/cli/CliErrors.h"
#include "host/lib/ParamRecords.h"
#include "host/lib/ParamValue.h"

namespace Tavrolin::Fill::Cli {

// The largest layer side the commands accept.
constexpr int kMaxLayerSide = 16384;

std::string Trim(const std::string& text);

// A number as the listings write it: the shortest of "%g".
std::string FormatNumber(double value);

// Equal but for the case of ASCII letters.
bool EqualNoCase(const std::string& a, const std::string& b);

// A whole text (blanks around it allowed) as a finite number, or false.
bool ParseNumber(const std::string& text, double& value);

// A whole number from 1 to max, or false.
bool ParsePositiveInt(const std::string& text, long max, long& value);

// A whole decimal integer in [min, max]; throws UsageError naming `what`.
int ParseInt(const std::string& text, int min, int max, const char* what);

// "WxH" (or "WXH") with whole numbers from 1 to max; throws UsageError
// naming `what` ("size", "cell size") otherwise.
void ParseSize(const std::string& text, long max, long& width, long& height, const char* what = "size");

// A pop-up's choices from its "A|B|C" text.
std::vector<std::string> SplitChoices(const char* text);

// The 1-based choice that `text` names: the exact text first, then the text
// in any case, then (with allowPrefix) the one choice that starts so, in any
// case; then a number from 1 to the count. 0 when none does.
int MatchChoice(const std::vector<std::string>& choices, const std::string& text, bool allowPrefix = false);

// A colour as {alpha, red, green, blue} in 0..255, from
//   #RGB             opaque, each digit doubled (#F80 is #FF8800)
//   #RRGGBB          opaque
//   #AARRGGBB        alpha first, the engine's own order
//   rgba(#RRGGBBAA)  alpha last, as CSS writes it; the function's name says
//                    the order, so it cannot be taken for #AARRGGBB
//   NAME             a CSS colour name (steelblue), opaque; transparent
//   rgb(R,G,B)       each 0 to 255
//   rgba(R,G,B,A)    R, G, B 0 to 255, A 0 to 1 (straight alpha)
//   R,G,B[,A]        each 0 to 1
// Case and blanks around the parts do not matter. False when `text` is none
// of these or a part is out of its range.
bool ParseColor(const std::string& text, double argb[4]);

// The CSS colour names ParseColor takes, in lower case.
std::vector<std::string> ColorNames();

// The Levenshtein distance between two texts, letters compared in any case.
size_t EditDistance(const std::string& a, const std::string& b);

// The one candidate close enough to `text` to be what was meant (a letter
// or two wrong, missing or extra), or "" when none is or two are as close.
std::string Nearest(const std::vector<std::string>& candidates, const std::string& text);

// ": did you mean "NEAREST"?" for a message, or "" when nothing is near.
std::string DidYouMean(const std::vector<std::string>& candidates, const std::string& text);

// What ParseColor takes, for messages.
extern const char* const kColorForms;

// The value of parameter `def` (called `name`) from the user's text, by the
// parameter's type:
//   pop-up    its choice text in any case, or its 1-based number; the text
//             wins, so "Color Stop Amount=3" is the choice "3"
//   colour    as ParseColor
//   point     X,Y in layer pixels or X%,Y% of the layer
//   angle     degrees
//   slider    a number (float sliders within their valid range; one shown
//             in percent with or without "%")
//   checkbox  on/off, true/false, yes/no, 1/0 in any case
// Throws UsageError with what was expected.
ParamValue ParseParamValue(const PF_ParamDef& def, const std::string& name, const std::string& text, int layerWidth,
                           int layerHeight);

// The value-holding parameter called `name`: the exact name first, then the
// one name equal in any case. Throws UsageError when there is none or the
// name is ambiguous.
int ParamIndex(const ParamRecords& records, const std::string& name);

// One "NAME=VALUE" (split at the first '='), parsed against the parameters'
// records; throws UsageError naming `option` ("--set") when it is malformed.
struct ParamSetting {
    int index = 0;
    std::string name; // as the effect spells it
    ParamValue value;
};
ParamSetting ParseSetting(const ParamRecords& records, const std::string& text, int layerWidth, int layerHeight,
                          const char* option = "--set");

// A keyframe "NAME@SECONDS=VALUE": the name and value unparsed (they need the
// module's parameters), the time read. Throws UsageError.
struct KeySetting {
    std::string text; // as given, for messages
    std::string name;
    double seconds = 0;
    std::string value;
};
KeySetting ParseKey(const std::string& text);

} // namespace Tavrolin::Fill::Cli
