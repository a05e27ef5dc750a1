/*
 * Turns the command line into a RuntimeOptions and holds the help text that describes it.
 * ParseOptions walks the arguments once, matching each against a chain of names and passing values
 * through ParseSize, ParseInsets or ParseNumber, which accept a text only if all of it was read.
 * It stops at the first bad argument with a message in error, and the options may then be partly
 * filled in, so they are of use only after it returns true. HeadlessGameOptions builds a fixed set
 * of options directly, without any parsing.
 */
#include "app/Options.h"
#include "platform/portable/Charconv.h"

#include "platform/render/Renderer.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Far larger than any real screen; sizes above it only overflow what is computed from them.
constexpr int kMaxSide = 32768;

// Reads "1280x720" as w = 1280 and h = 720. The text is split at the first x and both halves must
// be used up, so "1280x720x2" fails because the second number stops at the next x. A refused text
// may still have changed w or h: "800x" leaves 800 in w.
bool ParseSize(std::string_view text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    auto [p1, e1] = std::from_chars(text.data(), text.data() + x, w);
    auto [p2, e2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    return e1 == std::errc() && e2 == std::errc() && p1 == text.data() + x &&
           p2 == text.data() + text.size() && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

// Reads four whole numbers in the order left, top, right, bottom: "0,44,0,34" gives top 44 and
// bottom 34. Parts are stored as they are read, so a failure at the third leaves the first two
// written.
bool ParseInsets(std::string_view text, platform::SafeInsets& out) {
    int* const parts[] = {&out.left, &out.top, &out.right, &out.bottom};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The last part runs to the end of the text instead of to a comma. A fifth number
        // therefore lands inside it: in "1,2,3,4,5" the last part is "4,5", reading stops at the
        // comma and the text is refused.
        const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string_view::npos) {
            return false;
        }
        int value = -1;
        const char* first = text.data() + start;
        const char* last = text.data() + comma;
        auto [p, e] = std::from_chars(first, last, value);
        // An empty part, as in "1,,3,4", is an error from from_chars, and so is a number too large
        // for an int.
        if (e != std::errc() || p != last || value < 0 || value > kMaxSide) {
            return false;
        }
        *parts[i] = value;
        start = comma + 1;
    }
    return true;
}

// Parses the whole text as one number of T's type. Trailing characters ("60fps"), leading spaces,
// a plus sign on a whole number and values out of T's range make it fail. Floating-point types go
// through the platform's own function, the others through std::from_chars.
template <class T> bool ParseNumber(std::string_view text, T& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = platform::FloatFromChars(first, last, out);
    } else {
        r = std::from_chars(first, last, out);
    }
    auto [p, e] = r;
    return e == std::errc() && p == text.data() + text.size();
}

} // namespace

std::string UsageText() {
    // A phone app always fills the screen: the phone build has no window options.
    const std::string window = platform::build::kPhone
                                   ? ""
                                   : "  --fullscreen           start in full screen (F11 switches)\n"
                                     "  --windowed             start in a window (the default)\n";
    // The text is kept by hand beside the chain in ParseOptions: an option added, renamed or given
    // another range there needs the same change here.
    return "Usage: skyreach [OPTION]...\n"
           "Fly a small ship ever faster through an endless tunnel.\n"
           "\n"
           "  --headless             run without a window or sound device\n"
           "  --script FILE          run the driver commands in FILE (- reads standard\n"
           "                         input), then quit; in a window, frames are drawn\n"
           "                         and \"screenshot FILE\" saves one\n"
           "  --seed N               seed the game's random source\n"
           "  --settings PATH        settings store file, or :memory: to keep nothing\n"
           "  --data DIR             folder for the settings store and the log\n"
           "  --assets DIR           folder holding scenes/ and templates/\n"
           "  --scene NAME           open that scene instead of the start scene\n"
           "  --screen WxH           screen size in pixels for the headless runtime\n"
           "  --dpi N                screen dots per inch\n"
           "  --device-model NAME    device model name the game sees\n"
           "  --quiet                keep the debug log off standard error\n"
           "  --promo-url URL        address of the cross-promotion document for this run\n"
           "  --version-url URL      address of the version document for this run\n"
           "  --store-url URL        the game's store page for this run (empty: none)\n"
           "  --developer-url URL    the maker's developer page for this run (empty: none)\n"
           "  --no-analytics         switch the analytics service off (nothing is written\n"
           "                         to analytics.jsonl)\n"
           "  --offline              game-services sign-in fails, as without network\n"
           "  --no-share-app         the share target app counts as not installed\n"
           "  --autoplay             the ship flies itself round the obstacles\n" +
           window +
           "  --size WxH             window size in screen units\n"
           "  --max-fps N            frame-rate cap (default 60)\n"
           "  --fps                  show the frame rate in a corner\n"
           "  --msaa 0|2|4|8         smooth edges with that many samples per pixel\n"
           "                         (default: the Settings switch, else the device)\n"
           "  --realtime             a scripted run in a window keeps the frame cap\n"
           "  --vsync on|off         wait for the display's refresh (default on)\n"
           "  --phone                run as the phone build would: OpenGL ES context,\n"
           "                         touch only (keys and gamepads off, the mouse is the\n"
           "                         finger), no Quit control, Escape is the back button\n"
           "  --safe-area L,T,R,B    keep the controls that far (pixels) from the left,\n"
           "                         top, right and bottom edges, as a notched phone does\n"
           "  --gles                 draw on an OpenGL ES 3.0 context, as a phone does\n"
           "                         (also when SKYREACH_GLES=1 is in the environment)\n"
           "  --frame-log FILE       write, for each presented frame, the time since the\n"
           "                         one before (ms) and the ship's z as drawn\n"
           "  --frames N             quit after N frames\n"
           "  --screenshot FILE      write the last frame as a PNG when quitting\n"
           "  --help                 show this help and quit\n"
           "  --version              show the version and quit\n";
}

// Options for a repeatable game without a window: it opens the Game scene directly, on a 1280x720
// screen, with settings kept in memory only. Fields not set here keep the defaults of
// RuntimeOptions.
RuntimeOptions HeadlessGameOptions(uint64_t seed) {
    RuntimeOptions options;
    options.headless = true;
    options.quiet = true;
    options.settings = ":memory:";
    options.scene = "Game";
    // Marks the seed as chosen by the caller, so that a seed of 0 can be told from none at all.
    options.seedGiven = true;
    options.seed = seed;
    options.screenWidth = 1280;
    options.screenHeight = 720;
    return options;
}

// Fills o from the arguments after the program name. The caller passes error empty, since the
// branches below take any text in it as a message already set; on success it is left untouched.
// When an option is repeated, the later one wins.
bool ParseOptions(int argc, const char* const* argv, RuntimeOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. Whatever follows is taken, even if it looks like an option:
        // "--script --quiet" names a script file called "--quiet".
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad argument later in the line still makes the
            // whole call fail.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--no-analytics") {
            o.noAnalytics = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--no-share-app") {
            o.noShareApp = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--script") {
            if (!value(v)) {
                return false;
            }
            o.script = std::string(v);
        } else if (arg == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed)) {
                // Two failures meet here. If the value was missing, error already says so and is
                // kept; if it was there but did not parse, error is still empty and gets the
                // message about the number. The other options with checked values do the same.
                error = error.empty()
                            ? "--seed needs a whole number, not \"" + std::string(v) + "\""
                            : error;
                return false;
            }
            // Set only once the number has parsed; the flag, not the value, tells that a seed was
            // asked for.
            o.seedGiven = true;
        } else if (arg == "--settings") {
            if (!value(v)) {
                return false;
            }
            o.settings = std::string(v);
        } else if (arg == "--data") {
            if (!value(v)) {
                return false;
            }
            o.dataFolder = std::string(v);
        } else if (arg == "--scene") {
            if (!value(v)) {
                return false;
            }
            o.scene = std::string(v);
        } else if (arg == "--assets") {
            if (!value(v)) {
                return false;
            }
            o.assets = std::string(v);
        } else if (arg == "--screen") {
            if (!value(v) || !ParseSize(v, o.screenWidth, o.screenHeight)) {
                error = error.empty()
                            ? "--screen needs WIDTHxHEIGHT, each from 1 to 32768, not \"" +
                                  std::string(v) + "\""
                            : error;
                return false;
            }
        } else if (arg == "--dpi") {
            o.dpiGiven = true;
            // Zero is accepted here, and only negative numbers are refused.
            if (!value(v) || !ParseNumber(v, o.dpi) || o.dpi < 0.0f) {
                error =
                    error.empty() ? "--dpi needs a number, not \"" + std::string(v) + "\"" : error;
                return false;
            }
        } else if (platform::build::kPhone && (arg == "--fullscreen" || arg == "--windowed")) {
            error = "option " + std::string(arg) + " is not in the phone build";
            return false;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--windowed") {
            // Shares one field with --fullscreen, so of the two the last one given decides.
            o.fullscreen = false;
        } else if (arg == "--fps") {
            o.showFps = true;
        } else if (arg == "--size") {
            if (!value(v) || !ParseSize(v, o.windowWidth, o.windowHeight)) {
                error = error.empty() ? "--size needs WIDTHxHEIGHT, each from 1 to 32768, not \"" +
                                            std::string(v) + "\""
                                      : error;
                return false;
            }
        } else if (arg == "--max-fps") {
            if (!value(v) || !ParseNumber(v, o.maxFps) || o.maxFps < 1) {
                error = error.empty() ? "--max-fps needs a whole number of 1 or more, not \"" +
                                            std::string(v) + "\""
                                      : error;
                return false;
            }
        } else if (arg == "--frames") {
            // Zero passes the check, unlike --max-fps, which starts at 1.
            if (!value(v) || !ParseNumber(v, o.quitAfterFrames) || o.quitAfterFrames < 0) {
                error = error.empty()
                            ? "--frames needs a whole number, not \"" + std::string(v) + "\""
                            : error;
                return false;
            }
        } else if (arg == "--msaa") {
            // The renderer's IsSampleCount decides which counts are allowed, and the message below
            // spells them out, so the two have to be changed together.
            if (!value(v) || !ParseNumber(v, o.msaa) ||
                !platform::IsSampleCount(o.msaa)) {
                error = error.empty() ? "--msaa needs 0, 2, 4 or 8, not \"" + std::string(v) + "\""
                                      : error;
                return false;
            }
        } else if (arg == "--phone") {
            o.phone = true;
            // The phone mode brings the OpenGL ES context with it, so --gles need not be given
            // too, and no option here turns it off again.
            o.gles = true;
        } else if (arg == "--safe-area") {
            if (!value(v) || !ParseInsets(v, o.safeArea)) {
                error = error.empty() ? "--safe-area needs four whole numbers L,T,R,B from 0 to "
                                        "32768, not \"" + std::string(v) + "\""
                                      : error;
                return false;
            }
        } else if (arg == "--gles") {
            o.gles = true;
        } else if (arg == "--realtime") {
            o.realtime = true;
        } else if (arg == "--vsync") {
            // The match is exact, so "ON" or "1" is refused. The value is looked at only if there
            // was one.
            if (!value(v) || (v != "on" && v != "off")) {
                error = error.empty() ? "--vsync needs on or off, not \"" + std::string(v) + "\""
                                      : error;
                return false;
            }
            o.vsync = v == "on";
        } else if (arg == "--frame-log") {
            if (!value(v)) {
                return false;
            }
            o.frameLog = std::string(v);
        } else if (arg == "--screenshot") {
            if (!value(v)) {
                return false;
            }
            o.screenshot = std::string(v);
        } else if (arg == "--promo-url") {
            if (!value(v)) {
                return false;
            }
            o.promoUrl = std::string(v);
            // Tells an address given as empty apart from one not given, which the string alone
            // could not do.
            o.promoUrlGiven = true;
        } else if (arg == "--version-url") {
            if (!value(v)) {
                return false;
            }
            o.versionUrl = std::string(v);
            o.versionUrlGiven = true;
        } else if (arg == "--store-url" || arg == "--developer-url") {
            if (!value(v)) {
                return false;
            }
            // The first of these two options fills both pages with the build's addresses, so
            // giving only one leaves the other at its usual page. The flag keeps that from
            // happening twice: with "--store-url A --developer-url B", a second fill would put the
            // build's store page back over A.
            if (!o.storePagesGiven) {
                o.storePage = platform::build::kStorePageUrl;
                o.developerPage = platform::build::kDeveloperPageUrl;
            }
            (arg == "--store-url" ? o.storePage : o.developerPage) = std::string(v);
            o.storePagesGiven = true;
        } else if (arg == "--device-model") {
            if (!value(v)) {
                return false;
            }
            o.deviceModel = std::string(v);
        } else {
            // Values are not split off at an equals sign, so "--seed=5" ends up here; so does any
            // stray word that no option took as its value.
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        }
    }
    return true;
}
