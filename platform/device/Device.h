#pragma once
// Device and application services: the application version, the folders the game keeps files
// in, and whole-file writes that a crash cannot leave half done. All calls come from the main
// thread. Folder paths always end with '/', so a file name can simply be appended.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The device's network state, as the common engine names it. Only the state of the machine's
// own network interfaces is read; nothing is sent.
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

// One network interface as the reachability query sees it.
struct NetInterface {
    std::string name;
    bool up = false; // up and running
    bool loopback = false;
    bool hasAddress = false; // an IPv4 or IPv6 address
};
NetworkReachability ClassifyReachability(const std::vector<NetInterface>& interfaces);

class Device {
public:
    // A carrier when a mobile data interface (wwan, rmnet, ppp...) is up with an address,
    // else a local network when any other non-loopback interface is, else not reachable.
    static NetworkReachability InternetReachability();
    // Tests pin the answer; nullopt goes back to reading the interfaces.
    static void SetReachabilityOverride(std::optional<NetworkReachability> value);

    // Opens an http or https address in the system's browser or store application; a phone
    // also opens its store applications' own addresses (market://, itms-apps://), which store
    // links and the cross-promotion poster often are. Any other address (file:, javascript:,
    // a bare path, text with spaces or control characters) is refused with a warning line.
    // Returns whether it was handed on.
    static bool OpenUrl(std::string_view url);
    // Whether this run is the phone's (the phone build, or --phone): the store schemes above
    // are opened. Off on the desktop, which has no store application to hand them to.
    static void SetPhone(bool phone);
    // True for the addresses OpenUrl hands on.
    static bool IsOpenableUrl(std::string_view url);
    // Replaces the system's opener (tests record the addresses); an empty function restores it.
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);
    // True when OpenUrl has something to hand addresses to: a replaced opener, or the
    // system's browser opener (xdg-open on the search path).
    static bool HasUrlOpener();

    // The game's own store page (rate us, rate now, update, the shared link) and the maker's
    // developer page (more games): the build's settings unless a run gave others. Empty when
    // the build has none: then nothing that would open that page is shown.
    static const std::string& StorePage();
    static const std::string& DeveloperPage();
    static void SetStorePages(std::string storePage, std::string developerPage);

    // The version of this build, e.g. "0.1.0".
    static std::string_view AppVersion();
    // Tests pin the version the game sees; an empty text goes back to the build's.
    static void SetAppVersion(std::string_view version);

    // The per-user folder whose files survive between launches (settings, logs, pictures).
    // Created on first use. Without an override it is the system's preference folder for
    // this game; if that cannot be had, the cache folder is used and an error is logged.
    static std::string DataFolder();
    // Replaces the data folder for the rest of the run (tests, portable setups); the folder
    // is created if missing. An empty path goes back to the system's folder.
    static void SetDataFolder(std::string_view path);

    // The user's pictures folder, where the screenshots a player asks for go: the XDG user
    // directory XDG_PICTURES_DIR (from $XDG_CONFIG_HOME/user-dirs.dirs, else
    // ~/.config/user-dirs.dirs) when it names an existing folder other than the home folder
    // itself, else the data folder.
    static std::string PicturesFolder();
    // Replaces the pictures folder as SetDataFolder does for the data folder.
    static void SetPicturesFolder(std::string_view path);

    // A per-user folder for files the game can lose at any time (downloads, captures).
    // Created on first use: $XDG_CACHE_HOME, else ~/.cache, else the system's temp folder.
    static std::string CacheFolder();
    // Replaces the cache folder as SetDataFolder does for the data folder.
    static void SetCacheFolder(std::string_view path);

    // Replaces the file at path with bytes as one step: readers and a later launch see the
    // old content or the new, never a mix or a cut-off file, even if the process dies midway.
    // The folder must exist. On failure the old file is untouched, no temporary file is left
    // and an error line is logged.
    static bool WriteWholeFile(const std::string& path, std::string_view bytes);
};

} // namespace platform
