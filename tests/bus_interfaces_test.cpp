// The `quorvelle` command reaches the running copy through libdbus with the
// names in status_bus.h and command_line_bus.h; the copy exports the
// interfaces described in XML. Both must name the same things.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shell/command_line_bus.h"
#include "shell/status_bus.h"

namespace quorvelle::shell {
namespace {

std::string interface_text(const std::string& name) {
  std::ifstream file(std::string(QUORVELLE_SOURCE_DIR) + "/src/shell/bus/interfaces/" + name +
                     ".xml");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(BusInterfaces, TheClientsNamesAreTheInterfacesOwn) {
  struct Case {
    std::string interface;
    std::string member;
  };
  const Case cases[] = {
      {kStatusInterface, std::string("<method name=\"") + kStatusGet + "\">"},
      {kStatusInterface, std::string("<method name=\"") + kStatusFollow + "\">"},
      {kStatusInterface, std::string("<signal name=\"") + kStatusChanged + "\">"},
      {kCommandLineInterface, std::string("<method name=\"") + kCommandLineRun + "\">"},
      {kCommandLineInterface, std::string("<signal name=\"") + kCommandLineProgress + "\">"},
  };
  for (const Case& c : cases) {
    const std::string text = interface_text(c.interface);
    ASSERT_FALSE(text.empty()) << c.interface;
    EXPECT_NE(text.find("<interface name=\"" + c.interface + "\">"), std::string::npos);
    EXPECT_NE(text.find(c.member), std::string::npos) << c.interface << ": " << c.member;
  }
  EXPECT_NE(interface_text(kStatusInterface).find(kStatusObjectPath), std::string::npos);
  EXPECT_NE(interface_text(kCommandLineInterface).find(kCommandLineObjectPath), std::string::npos);
}

}  // namespace
}  // namespace quorvelle::shell
