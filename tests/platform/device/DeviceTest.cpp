// Folders and whole-file writes. The kill test stands in for a crash: whatever moment the
// writer dies at, the file holds one whole version.

#include "platform/device/Device.h"
#include "BuildConfig.h"
#include "common/CaseName.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::Device;

// Checks the folders Device hands out, how it replaces whole files, which addresses it opens and
// how network interfaces are classified. The fixture gives each file test a fresh directory that
// goes away with it; Path names a file inside it, while Names and Read show what is really on
// disk. Device keeps its overrides in shared state, so tests clear the ones they set, by hand in
// the folder and reachability tests and in TearDown for the address tests. The address test is
// parameterised and tries each address in both desktop and phone mode.
class DeviceFiles : public ::testing::Test {
protected:
    DeviceFiles() {
        // mkdtemp writes the chosen letters over the X's in place, so the pattern has to be a
        // writable string; root_ then copies the result.
        std::string pattern = (fs::temp_directory_path() / "skyreach-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~DeviceFiles() override {
        // The error_code form reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // root_ has no slash at its end, so one is added here. A slash at the end of name is kept,
    // which the folder tests use for their expected values.
    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Binary mode and stream-buffer iterators keep every byte, blanks and zeros included. A file
    // that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
};

TEST(DeviceVersion, IsTheBuildVersion) {
    EXPECT_EQ(Device::AppVersion(), platform::build::kVersion);
    EXPECT_FALSE(Device::AppVersion().empty());
}

TEST_F(DeviceFiles, OverriddenFoldersAreCreatedAndEndWithASlash) {
    // One folder is given without its final slash and the other with it; both must come back with
    // exactly one.
    Device::SetDataFolder(Path("data"));
    Device::SetCacheFolder(Path("cache/"));
    EXPECT_EQ(Device::DataFolder(), Path("data/"));
    EXPECT_EQ(Device::CacheFolder(), Path("cache/"));
    EXPECT_TRUE(fs::is_directory(Path("data")));
    EXPECT_TRUE(fs::is_directory(Path("cache")));
    // An empty name drops the override, so the system folders are in force again for the next
    // test.
    Device::SetDataFolder("");
    Device::SetCacheFolder("");
}

TEST_F(DeviceFiles, SystemFoldersFollowTheUsersDataAndCacheHomes) {
    setenv("XDG_DATA_HOME", Path("share").c_str(), 1);
    setenv("XDG_CACHE_HOME", Path("cachehome").c_str(), 1);
    // Both folders are asked for while the variables point into the test's root; the variables are
    // cleared before anything is checked.
    const std::string data = Device::DataFolder();
    const std::string cache = Device::CacheFolder();
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    // rfind limited to position 0 can only match at the start, so this is a prefix check. The
    // cache folder below is compared whole.
    EXPECT_EQ(data.rfind(Path("share/"), 0), 0U) << data;
    EXPECT_EQ(cache, Path("cachehome/") + platform::build::kDataOrg + "/" +
                         platform::build::kDataApp + "/");
    EXPECT_EQ(data.back(), '/');
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_NE(data, cache);
}

// The pictures folder is the user's XDG pictures directory when it names a real folder of
// its own, else the data folder.
TEST_F(DeviceFiles, PicturesGoToTheUsersPicturesFolderElseTheDataFolder) {
    struct Case {
        const char* userDirs; // null: no user-dirs.dirs
        const char* folderMade;
        const char* expected; // relative to the test's root; "data/" is the fallback
    };
    // Rows three to seven fall back to the data folder for a folder that does not exist, the home
    // folder itself, a relative path, an unclosed quote and no file at all. The last three do have
    // a home/Pictures folder, so it is the setting, not a missing folder, that decides.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "home/Bilder", "home/Bilder/"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n",
         "home/Pics", "home/Pics/"},
        {"XDG_PICTURES_DIR=\"$HOME/Missing\"\n", nullptr, "data/"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr, "data/"},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", "home/Pictures", "data/"},
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", "home/Pictures", "data/"},
        {nullptr, "home/Pictures", "data/"},
    };
    const char* homeBefore = std::getenv("HOME");
    // The value is copied because the later setenv calls can invalidate the pointer getenv
    // returned.
    const std::string home = homeBefore != nullptr ? homeBefore : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs != nullptr ? c.userDirs : "no user-dirs.dirs");
        // Each case starts from an empty home, so a folder or setting made for an earlier row
        // cannot decide a later one.
        fs::remove_all(Path("home"));
        fs::create_directories(Path("home/.config"));
        if (c.folderMade != nullptr) {
            fs::create_directories(Path(c.folderMade));
        }
        if (c.userDirs != nullptr) {
            // The unnamed stream closes at the end of the statement, so the text is on disk before
            // PicturesFolder looks for it.
            std::ofstream(Path("home/.config/user-dirs.dirs")) << c.userDirs;
        }
        setenv("HOME", Path("home").c_str(), 1);
        // With this variable unset, the configuration folder is $HOME/.config by the XDG rules,
        // which is where the case wrote its file.
        unsetenv("XDG_CONFIG_HOME");
        Device::SetDataFolder(Path("data"));
        EXPECT_EQ(Device::PicturesFolder(), Path(c.expected));
    }
    Device::SetDataFolder("");
    setenv("HOME", home.c_str(), 1);
}

TEST_F(DeviceFiles, WholeFileWritesReplaceContentAndLeaveNothingElse) {
    const std::string path = Path("picture.png");
    // The contents shrink, become empty and then grow to 300009 bytes, so leftovers of a longer
    // version would show. The explicit length 9 is needed because the literal starts with a zero
    // byte and would otherwise read as empty.
    const std::vector<std::string> versions = {
        "first version, fairly long",
        "short",
        "",
        std::string("\0\x89PNG\r\n\x1a\n", 9) + std::string(300000, '\x7f'),
    };
    for (const std::string& bytes : versions) {
        ASSERT_TRUE(Device::WriteWholeFile(path, bytes));
        EXPECT_EQ(Read(path), bytes);
        // A temporary file left beside the target would appear here as a second name.
        EXPECT_EQ(Names(), std::vector<std::string>{"picture.png"});
    }
}

TEST_F(DeviceFiles, ReplacingKeepsTheFilesPermissions) {
    const std::string path = Path("shared.txt");
    ASSERT_TRUE(Device::WriteWholeFile(path, "one"));
    // A replacement that arrives as a new file would carry its own mode, so the mode set here has
    // to be carried over by the second write.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(Device::WriteWholeFile(path, "two"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
}

TEST_F(DeviceFiles, WriteIntoAMissingFolderFailsWithALogLine) {
    platform::LogCapture capture;
    const std::string path = Path("missing/file.txt");
    EXPECT_FALSE(Device::WriteWholeFile(path, "bytes"));
    EXPECT_TRUE(capture.Contains(path, platform::LogLevel::Error));
    // The failed write must not have created the missing folder, nor left a file in the root.
    EXPECT_TRUE(Names().empty());
}

TEST_F(DeviceFiles, AWriterKilledAtAnyMomentLeavesOneWholeVersion) {
    const std::string path = Path("capture.bin");
    // The two versions differ in both letter and length, so a cut-off version, or a short one
    // followed by the tail of the long one, equals neither.
    const std::string a(400000, 'a');
    const std::string b(250000, 'b');
    ASSERT_TRUE(Device::WriteWholeFile(path, a));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    // The child leaves this loop only by _exit or by a signal. Running on into the fixture's
    // destructor would delete the folder the parent still reads.
    if (child == 0) {
        close(pipeEnds[0]);
        for (int i = 0;; ++i) {
            // The file starts as a, so even rounds write b and odd rounds a: each finished write
            // changes the content.
            Device::WriteWholeFile(path, i % 2 == 0 ? b : a);
            if (write(pipeEnds[1], &i, sizeof i) != sizeof i) {
                _exit(1);
            }
        }
    }
    // The parent has to close its own copy of the write end, or read would wait for ever instead
    // of seeing the end of the pipe if the child died early.
    close(pipeEnds[1]);
    int done = 0;
    // Twenty-five finished writes are waited for; nothing ties the kill after them to a particular
    // point in the child's next write.
    for (int count = 0; count < 25; ++count) {
        if (read(pipeEnds[0], &done, sizeof done) != sizeof done) {
            break;
        }
    }
    kill(child, SIGKILL);
    // Waiting for the child makes sure it has stopped writing before the file is read.
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    const std::string left = Read(path);
    EXPECT_TRUE(left == a || left == b) << "file holds " << left.size() << " mixed bytes";
}

} // namespace

namespace {

// No row is openable on the desktop alone: phone mode only adds addresses.
struct UrlCase {
    const char* url;
    bool openable;        // on the desktop
    bool openableOnPhone; // a phone also opens its store applications' addresses
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << "url " << skyreach_test::Shown(c.url) << ", "
         << "openable " << skyreach_test::Shown(c.openable);
}

class OpenUrlTest : public ::testing::TestWithParam<UrlCase> {
protected:
    void TearDown() override {
        // The opener set by the test refers to a local vector that is gone by now, so it must not
        // stay installed.
        platform::Device::SetUrlOpener({});
        platform::Device::SetPhone(false);
    }
};

TEST_P(OpenUrlTest, OnlyWebAndOnAPhoneStoreAddressesAreHandedOn) {
    const UrlCase c = GetParam();
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        platform::Device::SetPhone(phone);
        const bool openable = phone ? c.openableOnPhone : c.openable;
        std::vector<std::string> opened;
        // The recording opener stands in for the system's, so nothing is launched, and since it
        // reports success, OpenUrl's answer depends on the address alone.
        platform::Device::SetUrlOpener([&](const std::string& u) {
            opened.push_back(u);
            return true;
        });
        // A new capture for each mode keeps the desktop's refusal from counting as the phone's.
        platform::LogCapture log;
        EXPECT_EQ(platform::Device::OpenUrl(c.url), openable) << c.url;
        EXPECT_EQ(opened.size(), openable ? 1u : 0u);
        EXPECT_EQ(log.Contains("refused to open", platform::LogLevel::Warning), !openable);
    }
}

// Schemes match in either case. A scheme with no host or nothing after it is refused, as is an
// address holding a space or a line break, and phone mode does not relax this for store addresses.
INSTANTIATE_TEST_SUITE_P(
    Schemes, OpenUrlTest,
    ::testing::Values(
        UrlCase{"https://play.example.com/store/apps/details?id=x", true, true},
        UrlCase{"http://example.com", true, true}, UrlCase{"HTTPS://EXAMPLE.COM/", true, true},
        UrlCase{"market://details?id=x", false, true},
        UrlCase{"itms-apps://itunes.apple.com/app/id123", false, true},
        UrlCase{"MARKET://details?id=x", false, true}, UrlCase{"market://", false, false},
        UrlCase{"market://details?id=a b", false, false},
        UrlCase{"file:///etc/passwd", false, false}, UrlCase{"javascript:alert(1)", false, false},
        UrlCase{"intent://x#Intent;end", false, false}, UrlCase{"/usr/bin/xterm", false, false},
        UrlCase{"https://", false, false}, UrlCase{"https:///path", false, false},
        UrlCase{"https://example.com/a b", false, false},
        UrlCase{"https://example.com/\n--option", false, false}, UrlCase{"", false, false}));

TEST(Reachability, ClassifiesInterfaces) {
    using platform::NetworkReachability;
    using I = platform::NetInterface;
    const I lo{"lo", true, true, true};
    const I eth{"eth0", true, false, true};
    // This row and the next differ from eth in one flag each, and either flag is enough to keep
    // the interface from counting.
    const I ethDown{"eth0", false, false, true};
    const I ethNoAddress{"eth0", true, false, false};
    // The flags equal those of eth, so only the interface name can mark it as a carrier network.
    const I mobile{"rmnet_data0", true, false, true};
    EXPECT_EQ(platform::ClassifyReachability({}), NetworkReachability::NotReachable);
    EXPECT_EQ(platform::ClassifyReachability({lo}), NetworkReachability::NotReachable);
    EXPECT_EQ(platform::ClassifyReachability({lo, ethDown, ethNoAddress}),
              NetworkReachability::NotReachable);
    EXPECT_EQ(platform::ClassifyReachability({lo, mobile}),
              NetworkReachability::ReachableViaCarrierDataNetwork);
    // The carrier interface comes first here, so taking the first usable entry would give the
    // wrong answer: a local network wins wherever it stands.
    EXPECT_EQ(platform::ClassifyReachability({mobile, eth}),
              NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST(Reachability, OverridePinsTheAnswer) {
    using platform::NetworkReachability;
    platform::Device::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(platform::Device::InternetReachability(),
              NetworkReachability::ReachableViaCarrierDataNetwork);
    platform::Device::SetReachabilityOverride(std::nullopt);
}

} // namespace
