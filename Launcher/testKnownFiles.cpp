// Test build only: LAUNCHER_TEST_KNOWN_FILES names a file of small tables of
// known editions that replace the built-in ones for the whole run, one row a
// line: "<group> <NAME>" (any content of that name) or "<group> <NAME> <size>
// <crc hex>". Groups as getKnownFileTables numbers them.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/fileCheck.h"

namespace {

struct TestKnownFiles {
    std::deque<std::string> names;   // rows point into these
    std::vector<std::vector<KnownFile>> groups;
    TestKnownFiles()
    {
        const char* path = std::getenv("LAUNCHER_TEST_KNOWN_FILES");
        if (!path) return;
        std::ifstream in(path);
        groups.resize(6);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            size_t group = 0;
            std::string name, crc;
            uint32_t size = 0;
            if (!(fields >> group >> name) || group >= groups.size()) continue;
            names.push_back(name);
            KnownFile row{names.back().c_str(), 0, 0, false};
            if (fields >> size >> crc) row = {names.back().c_str(), size, uint32_t(std::stoul(crc, nullptr, 16)), true};
            groups[group].push_back(row);
        }
        std::vector<KnownFileGroup> tables;
        for (const std::vector<KnownFile>& rows : groups) tables.push_back({rows.data(), int32_t(rows.size())});
        setKnownFileTablesForTests(tables);
    }
};

const TestKnownFiles s_testKnownFiles;

} // namespace
