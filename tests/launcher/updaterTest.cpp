// The updater against a release service of our own (Python's http.server
// over TLS on 127.0.0.1), packages made by zip and Python's zipfile, and
// signatures made by openssl.
#include "updater.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "launcherTestSupport.h"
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
    pid_t server = -1;
    int port = 0;
    UpdateSettings saved;

    void SetUp() override
    {
        LauncherFolderTest::SetUp();
        for (const char* tool : {"curl", "openssl", "python3"}) FX_NEED_TOOL(fx::hasTool(tool), tool);
        ASSERT_TRUE(keys().ok);
        resetUpdaterForTests();
        saved = updateSettings();
        setenv("CURL_CA_BUNDLE", (keys().dir.path() / "cert.pem").c_str(), 1);
        app.write("Launcher", "old launcher");
        app.write("Kesto", "old engine");
        app.write("launcher.cfg", "debugMode = false\n");
    }
    void TearDown() override
    {
        resetUpdaterForTests();
        updateSettings() = saved;
        afterUpdateFileReplacedForTests = nullptr;
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        unsetenv("CURL_CA_BUNDLE");
        LauncherFolderTest::TearDown();
    }
    // Starts the service on the site's files (it ends by itself within 30 s).
    void serve()
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        server = fork();
        if (server == 0) {
            dup2(out[1], 1);
            execlp("python3", "python3", RELEASE_SERVER, site.str().c_str(),
                   (keys().dir.path() / "cert.pem").c_str(), (keys().dir.path() / "key.pem").c_str(), "30",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char line[32] = {};
        ASSERT_GT(read(out[0], line, sizeof line - 1), 0);
        close(out[0]);
        port = atoi(line);
        useAddress("https://127.0.0.1:" + std::to_string(port));
    }
    void useAddress(const std::string& address)
    {
        UpdateSettings& s = updateSettings();
        s.apiAddress = s.webAddress = address;
        s.owner = "o";
        s.repository = "r";
        s.publicKey = keys().publicKey;
        s.checkSeconds = 3;
        s.downloadSeconds = 5;
    }
    void answer(const std::string& json) { site.write("repos/o/r/releases/latest", json); }
    static std::string releaseJson(const std::string& tag, const std::string& version)
    {
        const std::string package = "Ashgrove-" + version + "-linux-x64.zip";
        return "{\"url\": \"x\", \"tag_name\": \"" + tag + "\", \"assets\": [{\"name\": \"" + package +
               "\"}, {\"name\": \"" + package + ".sig\"}], \"tag_name\": \"v9.9.9\"}";
    }
    int32_t settle()
    {
        for (int i = 0; i < 1000; ++i) {
            const int32_t s = getUpdateState();
            if (s != 1 && s != 5) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return getUpdateState();
    }
    // Publishes a package for 1.8.0 made by body (zipfile statements), signed.
    fs::path publish(const std::string& body, bool signIt = true)
    {
        answer(releaseJson("v1.8.0", "1.8.0"));
        const fs::path package = site.path() / "o/r/releases/download/v1.8.0/Ashgrove-1.8.0-linux-x64.zip";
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
    "    z.writestr('Ashgrove/licences/zlib.txt', 'zlib')\n";

} // namespace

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
    };
    for (const Case& c : cases) {
        const int32_t r = compareVersions(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " against " << c.b;
    }
    EXPECT_EQ(splitVersion("1..2"), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_EQ(splitVersion("1.2."), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(splitVersion("").empty());
    EXPECT_EQ(getPackageName("1.8.0"), "Ashgrove-1.8.0-linux-x64.zip");
}

TEST(UpdaterVersions, JsonScanTakesTheFirstField)
{
    EXPECT_EQ(findJsonString("{\"tag_name\" : \"v1\", \"tag_name\": \"v2\"}", "tag_name"), "v1");
    EXPECT_EQ(findJsonString("{\"tag_name\": 5}", "tag_name"), "");
    EXPECT_EQ(findJsonString("{\"tag_name\": \"v1", "tag_name"), "");
    EXPECT_EQ(findJsonString("{\"name\": \"a\"}", "tag_name"), "");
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
                put(*b, 0, 2 + 2 + 2 + 4);   // comment, disk, internal, external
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
        {releaseJson("1.10.0", "1.10.0"), 3, "Update: latest release 1.10.0 (newer)"},
        {"{\"tag_name\": \"v1.8.0\", \"assets\": [\"Ashgrove-1.8.0-linux-x64.zip\"]}", 2,
         "Update: latest release v1.8.0 (newer, its package is not ready yet)"},
        {releaseJson("v1.8/0", "1.8/0"), 4, "Update: ERROR: GitHub's answer has no tag_name"},
        {releaseJson("v1.8 0", "1.8 0"), 4, "Update: ERROR: GitHub's answer has no tag_name"},
        {releaseJson("v", ""), 4, "Update: ERROR: GitHub's answer has no tag_name"},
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
        const auto start = std::chrono::steady_clock::now();
        startUpdateCheck();
        EXPECT_EQ(settle(), 4) << c.address;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << c.address;
        EXPECT_TRUE(logHas(c.line)) << c.line << "\n" << log();
    }
}

// The exit ends a running curl by its pid and joins the check at once.
TEST_F(Updater, TheExitEndsARunningDownload)
{
    site.write("redirects", "/h/repos/o/r/releases/latest /hang\n");
    serve();
    useAddress("https://127.0.0.1:" + std::to_string(port) + "/h");
    updateSettings().checkSeconds = 25;
    startUpdateCheck();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(getUpdateState(), 1);
    const auto start = std::chrono::steady_clock::now();
    waitForUpdateInstall();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(getUpdateState(), 4);
    EXPECT_TRUE(logHas("Update: ERROR: download of https://127.0.0.1:" + std::to_string(port) +
                       "/h/repos/o/r/releases/latest failed (curl 143)"))
        << log();

    updateSettings().curlProgram = (app.path() / "no-curl").string();
    startUpdateCheck();
    EXPECT_EQ(settle(), 4);
    EXPECT_TRUE(logHas("Update: ERROR: no-curl could not be started (error 2)")) << log();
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
                         "Update: notes.txt replaced\nUpdate: done, the launcher must be opened again\n"),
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
        const pid_t child = fork();
        if (child == 0) {
            afterUpdateFileReplacedForTests = [](const std::string& name) {
                if (name == s_last) _exit(9);
            };
            installUpdateThread("1.8.0");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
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
             std::to_string(port), "LAUNCHER_TEST_UPDATE_KEY=" + keys().publicKey, program.string()});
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
