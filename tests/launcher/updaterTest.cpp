// The updater against a release service of our own (Python's http.server
// over TLS on 127.0.0.1), packages made by zip and Python's zipfile, and
// signatures made by openssl.
#include "updater.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <imgui.h>
#include <imgui_internal.h>

#include "launcherState.h"
#include "launcherTestSupport.h"
#include "launcherTexts.h"
#include "releaseAnswer.h"
#include "screens.h"
#include "startedProgram.h"
#include "zipReader.h"

namespace fs = std::filesystem;

namespace {

std::string hexOf(const fx::Bytes& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

// A Debian tool by its name, to its end.
bool run(std::vector<std::string> argv, const std::string& dir = "")
{
    argv[0] = "/usr/bin/" + argv[0];
    const int status = fx::runProgram(argv, dir, "/dev/null");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Python zipfile statements on z, written to path.
bool pythonZip(const fs::path& path, const std::string& body)
{
    const std::string program = "import zipfile, sys\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n" +
                                body;
    return run({"python3", "-c", program, path.string()});
}

// A TLS certificate for 127.0.0.1 and a package signing key, made once.
struct Keys {
    fx::DataFolder dir;
    std::string publicKey;
    bool ok = false;
    Keys()
    {
        const std::string d = dir.str() + "/";
        ok = run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "key.pem", "-out",
                  d + "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) &&
             run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", d + "sign.pem"}) &&
             run({"openssl", "pkey", "-in", d + "sign.pem", "-pubout", "-outform", "DER", "-out", d + "pub.der"});
        if (!ok) return;
        const fx::Bytes der = fx::readFile(d + "pub.der");
        publicKey = hexOf(fx::Bytes(der.end() - 32, der.end()));
    }
    bool sign(const fs::path& file) const
    {
        return run({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", dir.str() + "/sign.pem", "-in", file.string(),
                    "-out", file.string() + ".sig"});
    }
};

const Keys& keys()
{
    static const Keys k;
    return k;
}

class Updater : public LauncherFolderTest {
protected:
    fx::DataFolder site;   // the release service's files
    fx::StartedProgram server;
    int port = 0;
    UpdateSettings saved;

    void SetUp() override
    {
        LauncherFolderTest::SetUp();
        for (const char* tool : {"curl", "openssl", "python3"}) FX_NEED_TOOL(fx::hasTool(tool), tool);
        ASSERT_TRUE(keys().ok);
        resetUpdaterForTests();
        saved = updateSettings();
        app.write("Launcher", "old launcher");
        app.write("Kesto", "old engine");
        app.write("launcher.cfg", "debugMode = false\n");
    }
    void TearDown() override
    {
        resetUpdaterForTests();
        updateSettings() = saved;
        afterUpdateFileReplacedForTests = nullptr;
        beforeUpdateFileUnpackedForTests = nullptr;
        afterUpdateFolderLockedForTests = nullptr;
        server.end();
        LauncherFolderTest::TearDown();
    }
    // Starts the service on the site's files, ending the one before, and
    // waits for its port. The test ends it; its own lifetime only bounds a
    // path that never answers.
    void serve()
    {
        server.end();
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        server = fx::StartedProgram([&] {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp("python3", "python3", RELEASE_SERVER, site.str().c_str(), (keys().dir.path() / "cert.pem").c_str(),
                   (keys().dir.path() / "key.pem").c_str(), "600", static_cast<char*>(nullptr));
        });
        close(out[1]);
        // The whole line: an unbuffered python writes the port and its line
        // break apart, and the second write to a closed pipe would end it.
        const std::string line = fx::readLine(out[0]);
        close(out[0]);
        ASSERT_FALSE(line.empty()) << "the release service gave no port";
        port = atoi(line.c_str());
        useAddress("https://127.0.0.1:" + std::to_string(port));
    }
    void useAddress(const std::string& address)
    {
        UpdateSettings& s = updateSettings();
        s.apiAddress = s.webAddress = address;
        s.owner = "o";
        s.repository = "r";
        s.publicKey = keys().publicKey;
        s.caFile = (keys().dir.path() / "cert.pem").string();
        // Room for a loaded machine; a test of these limits sets its own.
        s.checkSeconds = 60;
        s.downloadSeconds = 60;
    }
    void answer(const std::string& json) { site.write("repos/o/r/releases/latest", json); }
    static std::string releaseJson(const std::string& tag, const std::string& version)
    {
        const std::string package = "Ashgrove-" + version + "-linux-x64.zip";
        return "{\"url\": \"x\", \"tag_name\": \"" + tag + "\", \"assets\": [{\"name\": \"" + package +
               "\"}, {\"name\": \"" + package + ".sig\"}], \"tag_name\": \"v9.9.9\"}";
    }
    // The state once the check or the installation has ended.
    int32_t settle()
    {
        int32_t s = 0;
        fx::waitUntil([&] { return (s = getUpdateState()) != 1 && s != 5; });
        return s;
    }
    // Publishes a package made by body (zipfile statements), signed, as the
    // release of version.
    fs::path publish(const std::string& body, bool signIt = true, const std::string& version = "1.8.0")
    {
        answer(releaseJson("v" + version, version));
        const fs::path package =
            site.path() / ("o/r/releases/download/v" + version + "/Ashgrove-" + version + "-linux-x64.zip");
        fs::create_directories(package.parent_path());
        EXPECT_TRUE(pythonZip(package, body));
        if (signIt) EXPECT_TRUE(keys().sign(package));
        return package;
    }
    // Check, then install; the final state.
    int32_t install()
    {
        startUpdateCheck();
        EXPECT_EQ(settle(), 3) << log();
        startUpdateInstall();
        return settle();
    }
    void expectOldFiles()
    {
        EXPECT_EQ(fx::readText(app.path() / "Launcher"), "old launcher");
        EXPECT_EQ(fx::readText(app.path() / "Kesto"), "old engine");
        EXPECT_EQ(fx::readText(app.path() / "launcher.cfg"), "debugMode = false\n");
    }
};

const char* const kGoodPackage =
    "    z.writestr('Ashgrove/Launcher', 'new launcher')\n"
    "    z.writestr('Ashgrove/Kesto', 'new engine ' * 50)\n"
    "    z.writestr('Ashgrove/launcher.cfg', 'debugMode = true')\n"
    "    z.writestr('Ashgrove/notes.txt', 'hello')\n"
    "    z.writestr('Ashgrove/licences/zlib.txt', 'zlib')\n"
    "    z.writestr('Ashgrove/version.txt', '1.8.0\\n')\n";

// The two programs at the root, and nothing else.
const char* const kPrograms = "    z.writestr('Launcher', 'new launcher')\n    z.writestr('Kesto', 'new engine')\n";

} // namespace

// Semantic Versioning's order, with cores of any length: nothing but a
// newer release is newer, whatever letters or build metadata a tag holds.
TEST(UpdaterVersions, CompareAsTheReleasesNumberThem)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t sign;
    };
    const Case cases[] = {
        {"1.10.0", "1.7.4", 1},
        {"1.10", "1.9", 1},
        {"1.7.4.1", "1.7.4", 1},
        {"1.7", "1.7.4", -1},
        {"1.8.0-beta", "1.8.0", -1},
        {"1.7.4-x", "1.7.4", -1},
        {"1.8.0-beta.10", "1.8.0-beta.2", 1},
        {"1.8.0-rc", "1.8.0-beta", 1},
        {"1.7.4", "1.7.4", 0},
        {"1.007.4", "1.7.4", 0},
        {"1.99999999999999999999", "1.4294967297", 1},   // no overflow
        {"1.4294967296", "1.1", 1},
        // Pre-releases: numbers by value and before words, words as text,
        // the longer list later.
        {"1.8.0-alpha", "1.8.0-alpha.1", -1},
        {"1.8.0-alpha.1", "1.8.0-alpha.beta", -1},
        {"1.8.0-alpha.beta", "1.8.0-beta", -1},
        {"1.8.0-beta.11", "1.8.0-rc.1", -1},
        {"1.8.0-2", "1.8.0-10", -1},
        {"1.8.0-9", "1.8.0-a", -1},
        {"1.8.0-rc-1", "1.8.0-rc", 1},
        {"1.8.0-rc.1", "1.7.4", 1},
        // Build metadata never counts.
        {"1.7.4+hotfix", "1.7.4", 0},
        {"1.8.9+hotfix", "1.8.10", -1},
        {"1.8.0-rc.1+b.2", "1.8.0-rc.1+a", 0},
        // No version is older than every version: no circle through 1.1x,
        // no update from a word or a capital V.
        {"1.2", "1.10", -1},
        {"1.1x", "1.2", -1},
        {"1.1x", "1.10", -1},
        {"1.8.9a", "1.8.10", -1},
        {"nightly", "1.7.4", -1},
        {"V1.8.0", "1.7.4", -1},
        {"1.8.0+", "1.7.4", -1},
    };
    for (const Case& c : cases) {
        const int32_t r = compareVersions(c.a, c.b), back = compareVersions(c.b, c.a);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " against " << c.b;
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " against " << c.a;
    }
    EXPECT_EQ(getPackageName("1.8.0"), "Ashgrove-1.8.0-linux-x64.zip");
}

TEST(UpdaterVersions, OnlySemanticVersionsAreReleases)
{
    struct Case {
        const char* text;
        const char* why;   // empty: a version
    };
    const Case cases[] = {
        {"1.7.4", ""},
        {"1.10", ""},
        {"1.8.0-rc.1+build.5", ""},
        {"1.8.0-x-y.Z9", ""},
        {"1.7.4+hotfix", ""},
        {"1.8.0+20240101-a", ""},
        {"", "its core is not numbers between dots"},
        {"1..2", "its core is not numbers between dots"},
        {"1.2.", "its core is not numbers between dots"},
        {".1", "its core is not numbers between dots"},
        {"1.7.4a", "its core is not numbers between dots"},
        {"V1.8.0", "its core is not numbers between dots"},
        {"nightly", "its core is not numbers between dots"},
        {"-1.8.0", "its core is not numbers between dots"},
        {"1.8.0-", "its pre-release is not identifiers between dots"},
        {"1.8.0-rc..1", "its pre-release is not identifiers between dots"},
        {"1.8.0-rc_1", "its pre-release is not identifiers between dots"},
        {"1.8.0+", "its build metadata is not identifiers between dots"},
        {"1.8.0+a..b", "its build metadata is not identifiers between dots"},
        {"1.8.0+a+b", "its build metadata is not identifiers between dots"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(isReleaseVersion(c.text, why), !*c.why) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
    // Every check compares against the build's own version.
    std::string why;
    EXPECT_TRUE(isReleaseVersion(getCurrentVersion(), why)) << why;
}

// Only the top-level tag and the names in the top-level assets count; the
// notes, an uploader's name or a nested tag name nothing.
TEST(UpdaterReleaseAnswer, ReadsTheTagAndTheAssetNamesOnly)
{
    struct Case {
        const char* json;
        bool ok;
        const char* tag;
        std::vector<std::string> assets;
    };
    const Case cases[] = {
        {R"({"tag_name": "v1", "tag_name": "v2", "assets": [{"name": "a"}, {"name": "b", "size": 3}]})", true, "v1",
         {"a", "b"}},
        {R"({"body": "\"tag_name\": \"v9\" a.zip", "author": {"tag_name": "v8", "name": "n"},
            "assets": [{"uploader": {"name": "u"}, "label": "c.zip", "name": "d.zip"}, "e.zip", [{"name": "f"}]],
            "tag_name": "v1.8.0"})",
         true, "v1.8.0", {"d.zip"}},
        {R"({"tag_name": 5, "assets": {"name": "a"}})", true, "", {}},
        {R"({"tag_name": ["v1"], "x": "v2"})", true, "", {}},
        {R"({"tag_name": "v\u0031"})", true, "v1", {}},
        {R"({"name": "a"})", true, "", {}},
        {R"({"tag_name": "v1")", false, "", {}},
        {R"({"tag_name": "v1"} x)", false, "", {}},
        {R"(["tag_name", "v1"])", false, "", {}},
        {R"("v1")", false, "", {}},
        {"", false, "", {}},
    };
    for (const Case& c : cases) {
        ReleaseAnswer answer;
        std::string error;
        EXPECT_EQ(parseReleaseAnswer(c.json, answer, error), c.ok) << c.json;
        EXPECT_EQ(error.empty(), c.ok) << c.json;
        EXPECT_EQ(answer.tag, c.tag) << c.json;
        EXPECT_EQ(answer.assets, c.assets) << c.json;
    }
    // Deep nesting costs nothing (no tree is built).
    ReleaseAnswer answer;
    std::string error;
    const std::string deep =
        "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"tag_name\": \"v2\"}";
    EXPECT_TRUE(parseReleaseAnswer(deep, answer, error)) << error;
    EXPECT_EQ(answer.tag, "v2");
}

// The key a build carries, whatever it is, refuses the forgeries that fit a
// small-order key (the all-zero placeholder is one): a small-order R with
// S = 0 holds for a quarter of all packages under a naive check.
TEST(UpdaterKey, TheBuiltInKeyRefusesSmallOrderForgeries)
{
    const char* const smallOrder[] = {
        "0100000000000000000000000000000000000000000000000000000000000000",
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "0000000000000000000000000000000000000000000000000000000000000000",
        "0000000000000000000000000000000000000000000000000000000000000080",
        "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
        "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
    };
    for (const char* r : smallOrder) {
        std::string signature;
        for (size_t i = 0; i < 64; i += 2) signature += char(std::stoi(std::string(r + i, 2), nullptr, 16));
        signature += std::string(32, '\0');
        for (int n = 0; n < 16; ++n)
            EXPECT_FALSE(verifyPackageSignature("package " + std::to_string(n), signature)) << r << " " << n;
    }
    if (updateSettings().publicKey == std::string(64, '0')) EXPECT_FALSE(updatesAreOn(updateSettings()));
}

// --- Zip reader ---

class UpdaterZip : public testing::Test {
protected:
    fx::DataFolder dir;
    fs::path out() { return dir.path() / "new"; }
    bool unpack(const fs::path& zip, std::string& error)
    {
        fs::create_directories(out());
        const fx::Bytes bytes = fx::readFile(zip);
        return unpackZip(bytes, out(), {"Launcher", "Kesto"}, error);
    }
    static std::vector<std::string> tree(const fs::path& root)
    {
        std::vector<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string rel = fs::relative(e.path(), root).string();
            lines.push_back(e.is_directory() ? rel + "/" : rel + " " + fx::readText(e.path()));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(UpdaterZip, PackagesOfZipAndZipfileUnpackAsUnzipDoes)
{
    for (const char* tool : {"zip", "unzip", "python3"}) FX_NEED_TOOL(fx::hasTool(tool), tool);
    fx::DataFolder src;
    src.write("pkg/Launcher", "L");
    src.write("pkg/Kesto", std::string(5000, 'k'));
    src.write("pkg/docs/readme.txt", "read me");
    src.mkdir("pkg/empty");
    ASSERT_TRUE(run({"zip", "-qr", (dir.path() / "a.zip").string(), "pkg"}, src.str()));
    ASSERT_TRUE(pythonZip(dir.path() / "b.zip", "    z.writestr('Launcher', 'L' * 3000)\n    z.writestr('d/', '')\n"
                                               "    z.writestr('d/e/f.txt', 'f')\n    z.writestr('Kesto', b'\\x00\\xff')\n"));
    for (const char* name : {"a.zip", "b.zip"}) {
        const fs::path zip = dir.path() / name;
        EXPECT_TRUE(run({"unzip", "-tq", zip.string()})) << name;
        fs::remove_all(out());
        std::string error;
        ASSERT_TRUE(unpack(zip, error)) << name << ": " << error;
        const fs::path reference = dir.path() / (std::string(name) + ".unzip");
        ASSERT_TRUE(run({"unzip", "-q", zip.string(), "-d", reference.string()}));
        EXPECT_EQ(tree(out()), tree(reference)) << name;
    }
    // The programs can run, the rest cannot.
    struct stat st {};
    ASSERT_EQ(stat((out() / "Launcher").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((out() / "d/e/f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(UpdaterZip, HostilePackagesAreRefusedWhole)
{
    FX_NEED_TOOL(fx::hasTool("python3"), "python3");
    struct Case {
        const char* what;
        const char* body;
    };
    const Case cases[] = {
        {"parent", "    z.writestr('../x', 'x')\n"},
        {"inner parent", "    z.writestr('a/../../x', 'x')\n"},
        {"absolute", "    z.writestr(zipfile.ZipInfo('/abs'), 'x')\n"},
        {"backslash", "    z.writestr('a\\\\b', 'x')\n"},
        {"empty component", "    z.writestr('a//b', 'x')\n"},
        {"dot", "    z.writestr('./x', 'x')\n"},
        {"duplicate", "    z.writestr('x', '1')\n    z.writestr('x', '2')\n"},
        {"file and folder", "    z.writestr('x', '1')\n    z.writestr('x/y', '2')\n"},
        {"link", "    i = zipfile.ZipInfo('y'); i.create_system = 3; i.external_attr = 0o120777 << 16\n"
                 "    z.writestr(i, 'Kesto')\n"},
        {"device", "    i = zipfile.ZipInfo('y'); i.create_system = 3; i.external_attr = 0o020666 << 16\n"
                   "    z.writestr(i, '')\n"},
        {"zip64", "    with z.open('y', 'w', force_zip64=True) as f: f.write(b'y')\n"},
        {"unknown method", "    z.writestr('y', 'y' * 100, compress_type=zipfile.ZIP_BZIP2)\n"},
    };
    for (const Case& c : cases) {
        const fs::path zip = dir.path() / "hostile.zip";
        ASSERT_TRUE(pythonZip(zip, std::string("    z.writestr('Launcher', 'L')\n    z.writestr('Kesto', 'K')\n") +
                                       c.body))
            << c.what;
        fs::remove_all(out());
        std::string error;
        EXPECT_FALSE(unpack(zip, error)) << c.what;
        EXPECT_TRUE(fs::is_empty(out())) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Damage after the fact: the reader's own checks, not zipfile's.
TEST_F(UpdaterZip, DamagedEntriesAreRefused)
{
    FX_NEED_TOOL(fx::hasTool("python3"), "python3");
    const fs::path zip = dir.path() / "a.zip";
    ASSERT_TRUE(run({"python3", "-c",
                     "import zipfile, sys\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                     "    z.writestr('Launcher', 'LLLL')\n",
                     zip.string()}));
    const fx::Bytes good = fx::readFile(zip);
    std::vector<ZipEntry> entries;
    std::string error;
    ASSERT_TRUE(readZipDirectory(good, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].crc, 0xAAA0418Fu);   // Python's zlib.crc32(b'LLLL')
    const size_t central = std::string(good.begin(), good.end()).find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"data byte (CRC-32)", 30 + 8, 'M'},
        {"encrypted", central + 8, 0x01},
        {"size past the limit", central + 27, 0x20},
        {"local name", 30, 'l'},
    };
    for (const Case& c : cases) {
        fx::Bytes bad = good;
        bad[c.at] = c.value;
        fs::remove_all(out());
        fs::create_directories(out());
        EXPECT_FALSE(unpackZip(bad, out(), {}, error)) << c.what;
        EXPECT_TRUE(fs::is_empty(out())) << c.what;
    }
}

TEST_F(UpdaterZip, NothingIsWrittenThroughALink)
{
    FX_NEED_TOOL(fx::hasTool("python3"), "python3");
    const fs::path zip = dir.path() / "a.zip";
    ASSERT_TRUE(pythonZip(zip, "    z.writestr('d/x', 'x')\n"));
    fs::create_directories(out());
    fs::create_directory_symlink(dir.path(), out() / "d");   // planted before the unpack
    std::string error;
    EXPECT_FALSE(unpack(zip, error));
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

// A zip whose entries claim the given sizes over two bytes of deflate data
// each (an empty stream): the directory alone decides.
static fx::Bytes zipClaiming(const std::vector<uint32_t>& sizes)
{
    fx::Bytes zip, central;
    auto put = [](fx::Bytes& b, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(value >> (8 * i)));
    };
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        const uint32_t offset = uint32_t(zip.size());
        for (fx::Bytes* b : {&zip, &central}) {
            const bool local = b == &zip;
            put(*b, local ? 0x04034B50 : 0x02014B50, 4);
            if (!local) put(*b, 20, 2);   // made by
            put(*b, 20, 2);               // needed
            put(*b, 0, 2);                // flags
            put(*b, 8, 2);                // deflated
            put(*b, 0, 4);                // time, date
            put(*b, 0, 4);                // CRC-32
            put(*b, 2, 4);
            put(*b, sizes[i], 4);
            put(*b, uint32_t(name.size()), 2);
            put(*b, 0, 2);   // extra
            if (!local) {
                b->insert(b->end(), 2 + 2 + 2 + 4, 0);   // comment, disk, internal, external
                put(*b, offset, 4);
            }
            b->insert(b->end(), name.begin(), name.end());
            if (local) b->insert(b->end(), {0x03, 0x00});
        }
    }
    const uint32_t cdOffset = uint32_t(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    put(zip, 0x06054B50, 4);
    put(zip, 0, 4);
    put(zip, uint32_t(sizes.size()), 2);
    put(zip, uint32_t(sizes.size()), 2);
    put(zip, uint32_t(central.size()), 4);
    put(zip, cdOffset, 4);
    put(zip, 0, 2);
    return zip;
}

TEST(UpdaterZipLimits, TheWholePackageIsBounded)
{
    constexpr uint32_t mib256 = 256u << 20;
    struct Case {
        const char* what;
        std::vector<uint32_t> sizes;
        const char* error;   // empty: accepted
    };
    const Case cases[] = {
        {"four at the entry limit", {mib256, mib256, mib256, mib256}, ""},
        {"five at the entry limit", {mib256, mib256, mib256, mib256, mib256}, "too large"},
        {"one past the entry limit", {mib256 + 1}, "f0: too large"},
    };
    for (const Case& c : cases) {
        std::vector<ZipEntry> entries;
        std::string error;
        EXPECT_EQ(readZipDirectory(zipClaiming(c.sizes), entries, error), !*c.error) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// --- Check ---

TEST_F(Updater, CheckStates)
{
    serve();
    struct Case {
        std::string answer;
        int32_t state;
        const char* line;
    };
    const Case cases[] = {
        {releaseJson("v1.7.4", "1.7.4"), 2, "Update: latest release v1.7.4 (not newer)"},
        {releaseJson("v1.8.0", "1.8.0"), 3, "Update: latest release v1.8.0 (newer)"},
        {releaseJson("v1.8.0-rc.1", "1.8.0-rc.1"), 3, "Update: latest release v1.8.0-rc.1 (newer)"},
        {releaseJson("v1.7.4+hotfix", "1.7.4+hotfix"), 2, "Update: latest release v1.7.4+hotfix (not newer)"},
        // Its files are downloaded from the path "v" + version: a tag
        // without it can never be installed, so it is never offered.
        {releaseJson("1.10.0", "1.10.0"), 4,
         "Update: ERROR: the release tag 1.10.0 is not a version: it does not start with v"},
        {releaseJson("V1.8.0", "V1.8.0"), 4,
         "Update: ERROR: the release tag V1.8.0 is not a version: it does not start with v"},
        {releaseJson("v1.7.4a", "1.7.4a"), 4,
         "Update: ERROR: the release tag v1.7.4a is not a version: its core is not numbers between dots"},
        {releaseJson("vnightly", "nightly"), 4,
         "Update: ERROR: the release tag vnightly is not a version: its core is not numbers between dots"},
        {"{\"tag_name\": \"v1.8.0\", \"assets\": [\"Ashgrove-1.8.0-linux-x64.zip\"]}", 2,
         "Update: latest release v1.8.0 (newer, its package is not ready yet)"},
        {releaseJson("v1.8/0", "1.8/0"), 4, "Update: ERROR: GitHub's answer has no tag_name"},
        {releaseJson("v1.8 0", "1.8 0"), 4, "Update: ERROR: GitHub's answer has no tag_name"},
        {releaseJson("v", ""), 4, "Update: ERROR: GitHub's answer has no tag_name"},
        // Only the top level's tag and assets count.
        {"{\"author\": {\"tag_name\": \"v1.9.0\"}, \"tag_name\": \"v1.8.0\", \"assets\": [], \"body\": "
         "\"Ashgrove-1.8.0-linux-x64.zip and Ashgrove-1.8.0-linux-x64.zip.sig\"}",
         2, "Update: latest release v1.8.0 (newer, its package is not ready yet)"},
        {"Not Found " + releaseJson("v1.8.0", "1.8.0"), 4,
         "Update: ERROR: GitHub's answer is not a release description: not JSON (at byte 1)"},
    };
    for (const Case& c : cases) {
        answer(c.answer);
        startUpdateCheck();
        EXPECT_EQ(settle(), c.state) << c.answer;
        EXPECT_TRUE(logHas(c.line)) << c.line << "\n" << log();
    }
    EXPECT_EQ(getLatestVersion(), "1.8.0");   // the last usable tag
    EXPECT_TRUE(logHas("Update: looking for a newer version than 1.7.4"));
    EXPECT_FALSE(fs::exists(getUpdateFolder() / "latest.json"));
}

TEST_F(Updater, FailedChecks)
{
    // Read when the service starts: a redirection to http and one to a
    // path that never answers.
    site.write("redirects", "/x/repos/o/r/releases/latest http://127.0.0.1:1/a\n"
                            "/h/repos/o/r/releases/latest /hang\n");
    serve();
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    const std::string plain = "http://127.0.0.1:" + std::to_string(port);
    const std::string path = "/repos/o/r/releases/latest";
    struct Case {
        std::string address;
        std::string line;
    };
    const Case cases[] = {
        {base + "/missing", "Update: ERROR: download of " + base + "/missing" + path + " failed (curl 22)"},
        {"https://127.0.0.1:1", "Update: ERROR: download of https://127.0.0.1:1" + path + " failed (curl 7)"},
        {base + "/x", "Update: ERROR: download of " + base + "/x" + path + " failed (curl 1)"},
        {plain, "Update: ERROR: download of " + plain + path + " failed (curl 1)"},
        {base + "/h", "Update: ERROR: download of " + base + "/h" + path + " failed (curl 28)"},
    };
    for (const Case& c : cases) {
        useAddress(c.address);
        updateSettings().checkSeconds = 3;
        const auto start = std::chrono::steady_clock::now();
        startUpdateCheck();
        EXPECT_EQ(settle(), 4) << c.address;
        // Bounded by the 3 s set above, not the fixture's 60 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.address;
        EXPECT_TRUE(logHas(c.line)) << c.line << "\n" << log();
    }
}

// The exit ends a running curl by its pid and joins the check at once.
TEST_F(Updater, TheExitEndsARunningDownload)
{
    site.write("redirects", "/h/repos/o/r/releases/latest /hang\n");
    serve();
    useAddress("https://127.0.0.1:" + std::to_string(port) + "/h");
    startUpdateCheck();
    // curl runs once the service holds its request.
    fx::waitUntil([&] { return fs::exists(site.path() / "hanging"); });
    ASSERT_EQ(getUpdateState(), 1);
    const auto start = std::chrono::steady_clock::now();
    waitForUpdateInstall();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));   // half curl's own limit
    EXPECT_EQ(getUpdateState(), 4);
    EXPECT_TRUE(logHas("Update: ERROR: download of https://127.0.0.1:" + std::to_string(port) +
                       "/h/repos/o/r/releases/latest failed (curl 143)"))
        << log();

    updateSettings().curlProgram = (app.path() / "no-curl").string();
    startUpdateCheck();
    EXPECT_EQ(settle(), 4);
    EXPECT_TRUE(logHas("Update: ERROR: no-curl could not be started (error 2)")) << log();
}

// What the user's environment says about networks and trust is not the
// updater's: curl reads no settings file and no variable, and its error
// text goes to the launcher's log.
TEST_F(Updater, CurlTakesNothingFromTheUser)
{
    serve();
    answer(releaseJson("v1.8.0", "1.8.0"));
    const fs::path cert = keys().dir.path() / "cert.pem";
    fx::DataFolder home;
    home.write(".curlrc", "insecure\n");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> environment;
        bool trusted;   // the test's certificate given by the setting
        int32_t state;
        const char* line;
    };
    const std::string proxy = "http://127.0.0.1:1";
    const Case cases[] = {
        {"an insecure settings file", {{"HOME", home.str()}, {"CURL_HOME", home.str()}}, false, 4, "(curl 60)"},
        {"certificate variables", {{"CURL_CA_BUNDLE", cert.string()}, {"SSL_CERT_FILE", cert.string()}}, false, 4,
         "(curl 60)"},
        {"proxy variables",
         {{"https_proxy", proxy}, {"HTTPS_PROXY", proxy}, {"ALL_PROXY", proxy}, {"all_proxy", proxy}},
         true, 3, "Update: latest release v1.8.0 (newer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> saved;
        for (const auto& [name, value] : c.environment) {
            const char* old = getenv(name);
            saved.emplace_back(name, old ? old : "\x01");
            setenv(name, value.c_str(), 1);
        }
        updateSettings().caFile = c.trusted ? cert.string() : "";
        startUpdateCheck();
        EXPECT_EQ(settle(), c.state);
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
        for (const auto& [name, value] : saved) {
            if (value == "\x01") unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
    }

    // Standard error goes to a file while a check fails.
    const fs::path errors = home.path() / "stderr.txt";
    fflush(stderr);
    const int savedError = dup(2);
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    useAddress("https://127.0.0.1:1");
    startUpdateCheck();
    const int32_t state = settle();
    fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    EXPECT_EQ(state, 4);
    EXPECT_NE(log().find("\nUpdate: curl: (7) Failed to connect to 127.0.0.1 port 1"), std::string::npos) << log();
    EXPECT_EQ(fx::readText(errors), "");
}

// A server that does not announce a length is held to the limit as the
// bytes come: the check never reads more, the package never lands.
TEST_F(Updater, SizeLimitsHoldWithoutAnAnnouncedLength)
{
    answer(releaseJson("v1.8.0", "1.8.0"));
    site.write("streams", "/repos/o/r/releases/latest 3000000\n");
    serve();
    updateSettings().maxAnswerBytes = 1 << 20;
    const std::string address = "https://127.0.0.1:" + std::to_string(port) + "/repos/o/r/releases/latest";
    startUpdateCheck();
    EXPECT_EQ(settle(), 4);
    EXPECT_TRUE(logHas("Update: ERROR: download of " + address + " failed (more than 1048576 bytes)")) << log();
    EXPECT_FALSE(fs::exists(getUpdateFolder() / "latest.json"));

    // Within the limit the padded answer is a release like any other.
    updateSettings().maxAnswerBytes = 4 << 20;
    startUpdateCheck();
    EXPECT_EQ(settle(), 3) << log();

    const fs::path package = publish(kGoodPackage);
    const std::string path = "/o/r/releases/download/v1.8.0/Ashgrove-1.8.0-linux-x64.zip";
    std::ofstream(site.path() / "streams", std::ios::app) << path << " 3000000\n";
    serve();   // the service reads its streams when it starts
    updateSettings().maxPackageBytes = 1 << 20;
    EXPECT_EQ(install(), 7);
    EXPECT_TRUE(logHas("Update: ERROR: download of https://127.0.0.1:" + std::to_string(port) + path +
                       " failed (more than 1048576 bytes)"))
        << log();
    expectOldFiles();
}

// A build without a usable key, owner and repository asks nothing and says
// so once.
TEST_F(Updater, ABuildWithoutARealKeyAsksNothing)
{
    serve();
    answer(releaseJson("v1.8.0", "1.8.0"));
    struct Case {
        const char* what;
        std::string key, owner;
    };
    const Case cases[] = {
        {"all-zero key", std::string(64, '0'), "o"},
        {"identity key", "01" + std::string(62, '0'), "o"},
        {"short key", "abcd", "o"},
        {"no owner", keys().publicKey, ""},
    };
    for (const Case& c : cases) {
        updateSettings().publicKey = c.key;
        updateSettings().owner = c.owner;
        EXPECT_FALSE(updatesAreOn(updateSettings())) << c.what;
        startUpdateCheck();
        EXPECT_EQ(getUpdateState(), 0) << c.what;
    }
    const std::string text = log();
    const std::string line = "Update: updates are off in this build (no release key or repository)\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << text;
    EXPECT_EQ(text.find("looking for a newer version"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(getUpdateFolder()));

    useAddress(updateSettings().apiAddress);
    EXPECT_TRUE(updatesAreOn(updateSettings()));
}

// --- Installation ---

TEST_F(Updater, InstallPutsThePackageInPlace)
{
    serve();
    publish(kGoodPackage);
    EXPECT_EQ(install(), 6) << log();
    EXPECT_EQ(fx::readText(app.path() / "Launcher"), "new launcher");
    std::string engine;
    for (int i = 0; i < 50; ++i) engine += "new engine ";
    EXPECT_EQ(fx::readText(app.path() / "Kesto"), engine);
    EXPECT_EQ(fx::readText(app.path() / "notes.txt"), "hello");
    EXPECT_EQ(fx::readText(app.path() / "launcher.cfg"), "debugMode = false\n");   // never touched
    EXPECT_FALSE(fs::exists(app.path() / "licences"));
    struct stat st {};
    ASSERT_EQ(stat((app.path() / "Kesto").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(fx::readText(getUpdateFolder() / "old/Launcher"), "old launcher");
    EXPECT_FALSE(fs::exists(getUpdateFolder() / "new"));
    EXPECT_FALSE(fs::exists(getUpdateFolder() / "journal"));
    EXPECT_NE(log().find("Update: installing 1.8.0\nUpdate: Kesto replaced\nUpdate: Launcher replaced\n"
                         "Update: notes.txt replaced\nUpdate: version.txt replaced\n"
                         "Update: done, the launcher must be opened again\n"),
              std::string::npos)
        << log();
    startUpdateCheck();   // nothing more in state 6
    EXPECT_EQ(getUpdateState(), 6);

    removeUpdateLeftovers();   // the next start
    EXPECT_TRUE(logHas("Update: leftovers of the last update removed"));
    EXPECT_FALSE(fs::exists(getUpdateFolder()));
}

TEST_F(Updater, RefusedPackagesChangeNothing)
{
    serve();
    struct Case {
        const char* what;
        std::string body;
        bool sign;
        const char* line;
    };
    const Case cases[] = {
        {"unsigned", kGoodPackage, false, "Update: ERROR: download of "},
        {"parent", std::string(kGoodPackage) + "    z.writestr('../x', 'x')\n", true,
         "Update: ERROR: the package could not be unpacked (unsafe name)"},
        {"absolute", std::string(kGoodPackage) + "    z.writestr(zipfile.ZipInfo('/abs'), 'x')\n", true,
         "Update: ERROR: the package could not be unpacked (unsafe name)"},
        {"link", std::string(kGoodPackage) +
                     "    i = zipfile.ZipInfo('Ashgrove/x'); i.create_system = 3; i.external_attr = 0o120777 << 16\n"
                     "    z.writestr(i, '/etc/passwd')\n",
         true, "Update: ERROR: the package could not be unpacked (Ashgrove/x: not a plain file or folder)"},
        {"no programs", "    z.writestr('a/b/Launcher', 'x')\n    z.writestr('a/b/Kesto', 'x')\n", true,
         "Update: ERROR: the package has no Launcher and Kesto"},
        {"no version", kPrograms, true, "Update: ERROR: the package's version.txt does not say 1.8.0"},
        {"another version", std::string(kPrograms) + "    z.writestr('version.txt', '1.8.1')\n", true,
         "Update: ERROR: the package's version.txt does not say 1.8.0"},
        {"a version with more", std::string(kPrograms) + "    z.writestr('version.txt', '1.8.0\\nx')\n", true,
         "Update: ERROR: the package's version.txt does not say 1.8.0"},
    };
    for (const Case& c : cases) {
        const fs::path package = publish(c.body, c.sign);
        EXPECT_EQ(install(), 7) << c.what;
        EXPECT_TRUE(log().find(c.line) != std::string::npos) << c.what << "\n" << log();
        EXPECT_TRUE(logHas("Update: failed, nothing was changed")) << c.what;
        expectOldFiles();
        EXPECT_FALSE(fs::exists(app.path() / "x"));
        EXPECT_FALSE(fs::exists(getUpdateFolder() / "new"));
        fs::remove(package.string() + ".sig");
        resetUpdaterForTests();
    }
    // One flipped byte of a good signature.
    const fs::path package = publish(kGoodPackage);
    fx::Bytes signature = fx::readFile(package.string() + ".sig");
    ASSERT_EQ(signature.size(), 64u);
    signature[10] ^= 1;
    site.write("o/r/releases/download/v1.8.0/Ashgrove-1.8.0-linux-x64.zip.sig", signature);
    EXPECT_EQ(install(), 7);
    EXPECT_TRUE(logHas("Update: ERROR: the signature of Ashgrove-1.8.0-linux-x64.zip does not match"));
    expectOldFiles();
}

// Whoever runs the release service can offer any package ever signed under
// any tag: the package's own version must be the tag's, and newer.
TEST_F(Updater, AnOldPackageCannotComeBackAsANewRelease)
{
    serve();
    const fs::path old = publish(kGoodPackage);   // 1.8.0, signed
    const fs::path offered = site.path() / "o/r/releases/download/v9.0.0/Ashgrove-9.0.0-linux-x64.zip";
    fs::create_directories(offered.parent_path());
    fs::copy_file(old, offered);
    fs::copy_file(old.string() + ".sig", offered.string() + ".sig");
    answer(releaseJson("v9.0.0", "9.0.0"));
    EXPECT_EQ(install(), 7);
    EXPECT_TRUE(logHas("Update: ERROR: the package's version.txt does not say 9.0.0")) << log();
    expectOldFiles();
    EXPECT_FALSE(fs::exists(app.path() / "notes.txt"));

    // Never an older or the same version, whatever asks for it.
    for (const char* version : {"1.7.4", "1.7.0", "1.7.4-rc1", "1.7.4+hotfix", "1.7.4a"}) {
        installUpdateThread(version);
        EXPECT_EQ(getUpdateState(), 7);
        EXPECT_TRUE(logHas("Update: ERROR: " + std::string(version) + " is not newer than 1.7.4")) << log();
    }
    EXPECT_EQ(log().find("download of https://127.0.0.1:" + std::to_string(port) + "/o/r/releases/download/v1.7"),
              std::string::npos);
    expectOldFiles();
}

// A second launcher in the same folder leaves a running update alone: its
// leftovers removal, check and installation all keep off the locked folder.
TEST_F(Updater, ASecondLauncherKeepsOffARunningUpdate)
{
    serve();
    publish(kGoodPackage);
    startUpdateCheck();
    ASSERT_EQ(settle(), 3);
    // The other launcher, in the middle of replacing files.
    app.write("Update/journal", "1 Kesto\n");
    app.write("Update/old/Kesto", "the other's old engine");
    const int other = open(getUpdateFolder().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    removeUpdateLeftovers();
    EXPECT_TRUE(logHas("Update: leftovers of the last update kept: another launcher is updating")) << log();
    EXPECT_TRUE(fs::exists(getUpdateFolder() / "journal"));
    startUpdateInstall();
    EXPECT_EQ(settle(), 7);
    EXPECT_TRUE(logHas("Update: ERROR: another launcher is updating in this folder")) << log();
    expectOldFiles();
    EXPECT_EQ(fx::readText(getUpdateFolder() / "old/Kesto"), "the other's old engine");
    startUpdateCheck();
    EXPECT_EQ(settle(), 4);

    close(other);   // it has ended without finishing: ours to roll back now
    removeUpdateLeftovers();
    EXPECT_EQ(fx::readText(app.path() / "Kesto"), "the other's old engine");
    EXPECT_FALSE(fs::exists(getUpdateFolder()));
}

// Two launchers start over an old update folder; the other one removes it
// and makes its own while this one takes the lock: the new folder, its
// journal and old copies included, is the other's to use, not ours to remove.
TEST_F(Updater, LeftoversWhoseFolderWasReplacedAreKept)
{
    app.write("Update/journal", "0 notes.txt\n");
    app.write("notes.txt", "kept");
    afterUpdateFolderLockedForTests = [] {
        afterUpdateFolderLockedForTests = nullptr;
        fs::remove_all(getUpdateFolder());
        fs::create_directories(getUpdateFolder() / "old");
        std::ofstream(getUpdateFolder() / "journal") << "1 Kesto\n";
        std::ofstream(getUpdateFolder() / "old/Kesto") << "the other's old engine";
    };
    removeUpdateLeftovers();
    EXPECT_TRUE(logHas("Update: leftovers of the last update kept: the folder was removed or replaced meanwhile"))
        << log();
    EXPECT_EQ(fx::readText(getUpdateFolder() / "journal"), "1 Kesto\n");
    EXPECT_EQ(fx::readText(getUpdateFolder() / "old/Kesto"), "the other's old engine");
    expectOldFiles();
    EXPECT_EQ(fx::readText(app.path() / "notes.txt"), "kept");

    // Left alone, the next start removes it (rolling back its journal).
    removeUpdateLeftovers();
    EXPECT_TRUE(logHas("Update: leftovers of the last update removed")) << log();
    EXPECT_FALSE(fs::exists(getUpdateFolder()));
    EXPECT_EQ(fx::readText(app.path() / "Kesto"), "the other's old engine");

    // A link in the folder's place goes, never what it points at.
    fx::DataFolder elsewhere;
    elsewhere.write("journal", "0 notes.txt\n");
    fs::create_directory_symlink(elsewhere.path(), getUpdateFolder());
    removeUpdateLeftovers();
    EXPECT_FALSE(fs::exists(fs::symlink_status(getUpdateFolder())));
    EXPECT_TRUE(fs::exists(elsewhere.path() / "journal"));
    EXPECT_EQ(fx::readText(app.path() / "notes.txt"), "kept");
}

// Only a journal such as the updater writes undoes anything: one past the
// bound, a link, a FIFO (which would hold the start) or a name with a NUL in
// it rolls nothing back, and the leftovers still go.
TEST_F(Updater, AJournalThatIsNotOursRollsNothingBack)
{
    fx::DataFolder elsewhere;
    elsewhere.write("journal", "0 notes.txt\n");
    std::string large;
    while (large.size() <= (size_t(4) << 20)) large += "0 notes.txt\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool unread;   // logged as unreadable
    };
    const fs::path journal = getUpdateFolder() / "journal";
    const Case cases[] = {
        {"past the bound", [&] { app.write("Update/journal", large); }, true},
        {"a link", [&] { fs::create_symlink(elsewhere.path() / "journal", journal); }, true},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0); }, true},
        {"a NUL in a name", [&] { app.write("Update/journal", std::string("0 notes.txt\0x\n", 14)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.write("notes.txt", "kept");
        fs::create_directories(getUpdateFolder());
        c.make();
        removeUpdateLeftovers();
        EXPECT_EQ(fx::readText(app.path() / "notes.txt"), "kept");
        EXPECT_EQ(logHas("Update: ERROR: journal could not be read, nothing was rolled back"), c.unread) << log();
        EXPECT_TRUE(logHas("Update: leftovers of the last update removed")) << log();
        EXPECT_FALSE(fs::exists(getUpdateFolder()));
        closeLauncherLogForTests();
        openLauncherLog();
    }
    EXPECT_EQ(fx::readText(elsewhere.path() / "journal"), "0 notes.txt\n");
}

// curl gets 0, 1 and 2 only: not the launcher's log, nor any descriptor
// opened without close-on-exec.
TEST_F(Updater, ToolsGetNoDescriptorOfTheLauncher)
{
    FX_NEED_TOOL(fx::hasTool("python3"), "python3");
    const fs::path listing = app.path() / "fds.txt";
    // The descriptors still open once the listing's own has closed.
    app.write("fake-curl", "#!/usr/bin/python3\nimport os\n"
                           "fds = [f for f in os.listdir('/proc/self/fd') if os.path.exists('/proc/self/fd/' + f)]\n"
                           "open('" + listing.string() + "', 'w').write(' '.join(sorted(fds, key=int)))\n"
                           "raise SystemExit(7)\n");
    fs::permissions(app.path() / "fake-curl", fs::perms::owner_all);
    useAddress("https://127.0.0.1:1");
    updateSettings().curlProgram = (app.path() / "fake-curl").string();
    const int held = open("/dev/null", O_RDONLY);   // inheritable
    ASSERT_GE(held, 3);
    startUpdateCheck();
    EXPECT_EQ(settle(), 4);
    close(held);
    EXPECT_TRUE(logHas("Update: ERROR: download of https://127.0.0.1:1/repos/o/r/releases/latest failed (curl 7)"))
        << log();
    EXPECT_EQ(fx::readText(listing), "0 1 2");
}

// Closing the launcher during the unpack stops it before the next file.
TEST_F(Updater, TheExitStopsAnUnpackBetweenFiles)
{
    serve();
    publish(kGoodPackage);
    static int s_files;
    s_files = 0;
    beforeUpdateFileUnpackedForTests = [] {
        if (++s_files == 2) requestUpdateStop();
    };
    EXPECT_EQ(install(), 7);
    EXPECT_EQ(s_files, 2);
    EXPECT_TRUE(logHas("Update: ERROR: the package could not be unpacked (stopped)")) << log();
    expectOldFiles();
    EXPECT_FALSE(fs::exists(getUpdateFolder() / "new"));
}

TEST_F(Updater, AFileThatCannotBeMovedAsideRollsBack)
{
    serve();
    publish(kGoodPackage);
    fs::create_directories(getUpdateFolder() / "old/Launcher/full");   // the second file's place is taken
    EXPECT_EQ(install(), 7);
    EXPECT_NE(log().find("Update: Kesto replaced\nUpdate: ERROR: Launcher could not be moved aside: "),
              std::string::npos)
        << log();
    EXPECT_TRUE(logHas("Update: Kesto restored"));
    expectOldFiles();
    EXPECT_FALSE(fs::exists(app.path() / "notes.txt"));
}

// The second program cannot be moved in after its old copy went aside: that
// copy comes back at once, and the first program is restored from "old".
TEST_F(Updater, AFileThatCannotBeMovedInRollsBack)
{
    serve();
    publish(kGoodPackage);
    afterUpdateFileReplacedForTests = [](const std::string& name) {
        if (name == "Kesto") fs::remove(getUpdateFolder() / "new/Ashgrove/Launcher");
    };
    EXPECT_EQ(install(), 7);
    EXPECT_NE(log().find("Update: Kesto replaced\nUpdate: ERROR: Launcher could not be replaced: "), std::string::npos)
        << log();
    EXPECT_TRUE(logHas("Update: Kesto restored"));
    expectOldFiles();
    EXPECT_FALSE(fs::exists(app.path() / "notes.txt"));
    removeUpdateLeftovers();   // the next start
    expectOldFiles();
}

// The process ends in the middle of the replacement, after the first, the
// second or the last file: the next start puts the old set back whole.
TEST_F(Updater, AnInterruptedReplacementIsRolledBackAtTheNextStart)
{
    serve();
    publish(kGoodPackage);
    for (const char* last : {"Kesto", "Launcher", "notes.txt"}) {
        SCOPED_TRACE(last);
        static std::string s_last;
        s_last = last;
        resetUpdaterForTests();
        startUpdateCheck();
        ASSERT_EQ(settle(), 3);
        fx::StartedProgram child([] {
            afterUpdateFileReplacedForTests = [](const std::string& name) {
                if (name == s_last) _exit(9);
            };
            installUpdateThread("1.8.0");
            _exit(0);
        });
        ASSERT_TRUE(child.waitFor(fx::kSlowMachineWait));
        ASSERT_EQ(child.exitCode(), 9);
        EXPECT_EQ(fx::readText(app.path() / "Kesto").substr(0, 10), "new engine");   // half replaced
        EXPECT_TRUE(fs::exists(getUpdateFolder() / "journal"));

        removeUpdateLeftovers();
        expectOldFiles();
        EXPECT_FALSE(fs::exists(app.path() / "notes.txt"));
        EXPECT_FALSE(fs::exists(getUpdateFolder()));
        EXPECT_TRUE(logHas("Update: Kesto restored"));
        EXPECT_TRUE(logHas("Update: leftovers of the last update removed"));
    }
}

// --- Popup ---

namespace {

// The colours of every vertex a window drew in the last frame.
std::set<ImU32> drawnColours(const char* window)
{
    std::set<ImU32> colours;
    if (ImGuiWindow* w = ImGui::FindWindowByName(window))
        for (const ImDrawVert& v : w->DrawList->VtxBuffer) colours.insert(v.col);
    return colours;
}

} // namespace

// Install and Accept are the launcher's framed button: the popup draws every
// colour the framed button draws hovered or not.
TEST_F(Updater, InstallAndAcceptAreTheFramedButton)
{
    serve();
    publish(kGoodPackage);
    rebuildLauncherTheme(0);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(980, 610);
    const LauncherFonts fonts = buildLauncherFonts(1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    const LauncherMetrics metrics = computeLauncherMetrics(980, 610, 1.0f, false);
    LauncherState state;
    auto frame = [&](const std::function<void()>& draw) {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        draw();
        ImGui::EndFrame();
    };
    auto reference = [&](const char* text, ImVec2 mouse) {
        io.AddMousePosEvent(mouse.x, mouse.y);
        std::set<ImU32> colours;
        for (int i = 0; i < 2; ++i)
            frame([&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(400, 200));
                ImGui::Begin("##reference", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
                drawFrameButton("##button", text, ImVec2(20, 20), ImVec2(200, 40), fonts.semibold16, true);
                ImGui::End();
            });
        return drawnColours("##reference");
    };
    auto popup = [&] {
        io.AddMousePosEvent(-1, -1);
        frame([&] {
            ImGui::OpenPopup("##updatePopup");
            drawUpdatePopup(state, metrics, fonts);
        });
        frame([&] { drawUpdatePopup(state, metrics, fonts); });
        return drawnColours("##updatePopup");
    };
    auto expectFramed = [&](const char* text) {
        const std::set<ImU32> away = reference(text, ImVec2(300, 150)), over = reference(text, ImVec2(100, 40));
        const std::set<ImU32> shown = popup();
        for (ImU32 c : away)
            if (over.count(c)) EXPECT_TRUE(shown.count(c)) << text << ": colour " << std::hex << c;
    };
    startUpdateCheck();
    ASSERT_EQ(settle(), 3);
    expectFramed(launcherText(31));   // Install
    startUpdateInstall();
    ASSERT_EQ(settle(), 6);
    expectFramed(launcherText(36));   // Accept
    ImGui::DestroyContext();
}

// --- The program ---

// The launcher as the player starts it: the popup opens by itself for a newer
// release, Install and Accept by keyboard, and the next start clears up.
TEST_F(Updater, TheLauncherOffersInstallsAndClearsUp)
{
    serve();
    publish(kGoodPackage);
    const fs::path program = app.path() / "Launcher";
    fs::copy_file(LAUNCHER_PROGRAM, program, fs::copy_options::overwrite_existing);
    const fs::path script = app.path() / "script.txt";
    auto start = [&](const std::string& commands) {
        std::ofstream(script) << commands;
        const int status = fx::runProgram(
            {"/usr/bin/env", "SDL_VIDEO_DRIVER=dummy", "SDL_RENDER_DRIVER=software",
             "LAUNCHER_TEST_SCRIPT=" + script.string(), "LAUNCHER_TEST_UPDATE_ADDRESS=https://127.0.0.1:" +
             std::to_string(port), "LAUNCHER_TEST_UPDATE_KEY=" + keys().publicKey,
             "LAUNCHER_TEST_UPDATE_CA=" + (keys().dir.path() / "cert.pem").string(), program.string()});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Install, then Accept, which closes the launcher (980 x 610 window).
    EXPECT_EQ(start("waitlog Update: latest release v1.8.0 (newer)\nframes 5\nclick 372 342\n"
                    "waitlog Update: done\nframes 5\nclick 480 334\nframes 10\npng " +
                    (app.path() / "still.png").string() + "\nquit\n"),
              0);
    EXPECT_FALSE(fs::exists(app.path() / "still.png"));   // Accept closed it
    const std::string first = fx::readText(app.path() / "launcher.log");
    EXPECT_NE(first.find("Update: installing 1.8.0\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Update: done, the launcher must be opened again\n"), std::string::npos) << first;
    EXPECT_TRUE(fx::readText(program) == "new launcher");
    EXPECT_EQ(fx::readText(app.path() / "notes.txt"), "hello");

    fs::copy_file(LAUNCHER_PROGRAM, program, fs::copy_options::overwrite_existing);   // "opened again"
    answer(releaseJson("v1.7.4", "1.7.4"));
    EXPECT_EQ(start("waitlog Update: latest release\nframes 5\nquit\n"), 0);
    const std::string second = fx::readText(app.path() / "launcher.log");
    EXPECT_NE(second.find("\nUpdate: leftovers of the last update removed\n"), std::string::npos) << second;
    EXPECT_NE(second.find("\nUpdate: latest release v1.7.4 (not newer)\n"), std::string::npos) << second;
}
