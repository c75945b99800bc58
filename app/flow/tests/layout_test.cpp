// The words a screen reader says of the dialog's controls: every control has
// a name that tells what it does, and the two "Aceptar" say which way they
// transfer.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/flow/layout.hpp"

namespace thp::flow::layout {
namespace {

std::string withoutAccelerator(std::string_view caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out.push_back(c);
  return out;
}

TEST(Layout, EveryControlHasANameAndEachButtonSaysWhatItDoes) {
  std::set<std::string_view> names;
  for (const Control& c : controls()) {
    SCOPED_TRACE(std::string(c.name));
    ASSERT_FALSE(c.accessibleName.empty());
    EXPECT_NE(c.accessibleName.front(), ' ');
    EXPECT_NE(c.accessibleName.back(), ' ');
    if (c.kind == Kind::Label || c.kind == Kind::GradientPanel) continue;
    // A button's name starts with what it shows, and it has a description.
    EXPECT_EQ(c.accessibleName.rfind(withoutAccelerator(c.caption), 0), 0u) << c.accessibleName;
    EXPECT_FALSE(c.accessibleDescription.empty());
    EXPECT_TRUE(names.insert(c.accessibleName).second) << "two buttons read alike";
  }
  EXPECT_EQ(control("BExportar").accessibleName,
            "Aceptar: transformar datos desde PLADUNA hacia Horvalen");
  EXPECT_EQ(control("BImportar").accessibleName,
            "Aceptar: transformar datos desde Horvalen hacia PLADUNA");
  EXPECT_EQ(control("BExportar").caption, "Aceptar");
}

TEST(Layout, APanelIsNamedByItsTitle) {
  const struct {
    std::string_view panel, title;
  } panels[] = {{"Draw3D2", "Label3"}, {"Draw3D3", "Label4"}};
  for (const auto& p : panels) {
    std::string title(control(p.title).caption);
    while (title.back() == ' ') title.pop_back();
    EXPECT_EQ(control(p.panel).accessibleName, title);
    EXPECT_EQ(control(p.title).accessibleName, title);
  }
}

}  // namespace
}  // namespace thp::flow::layout
