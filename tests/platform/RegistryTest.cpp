/*
 * Checks the registry reader that the whole program shares, first with nothing installed and then
 * with an in-memory registry behind it. Keys and values are written to the memory registry,
 * SetRegistry puts it in place, and the reads go through GetRegistry as a caller's would.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

TEST(Registry, EmptyByDefaultAndInstallable) {
  // Filled beforehand to show what a failed call does to its output: the list of names is cleared,
  // the string stays as it was.
  std::vector<std::string> names{"x"};
  std::string value = "kept";
  EXPECT_FALSE(GetRegistry().KeyExists(TRegistryRoot::CurrentUser, "Software"));
  EXPECT_FALSE(GetRegistry().GetKeyNames(TRegistryRoot::CurrentUser, "Software", names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(GetRegistry().ReadString(TRegistryRoot::CurrentUser, "Software", "", value));
  EXPECT_EQ(value, "kept");

  TMemoryRegistry mem;
  mem.WriteString(TRegistryRoot::CurrentUser, "Software\\Vendor\\B", "Path", "C:\\b");
  // Other letter case and a trailing separator still lead to the existing Vendor key; just the new
  // last part, "a", keeps this spelling.
  mem.AddKey(TRegistryRoot::CurrentUser, "software\\vendor\\a\\");
  mem.WriteString(TRegistryRoot::CurrentUser, "Software\\Vendor", "", "default");
  mem.WriteString(TRegistryRoot::LocalMachine, "Software\\Vendor\\B", "Path", "D:\\b");
  mem.WriteString(TRegistryRoot::CurrentUser, "Software\\Vendor\\B", "Path", "C:\\b64",
                  TRegistryView::View64);
  const TRegistryReader* before = SetRegistry(&mem);
  // The reader in use by default is reported as null, so passing null back restores it.
  EXPECT_EQ(before, nullptr);
  const TRegistryReader& r = GetRegistry();
  EXPECT_TRUE(r.KeyExists(TRegistryRoot::CurrentUser, "SOFTWARE\\VENDOR\\b"));
  EXPECT_FALSE(r.KeyExists(TRegistryRoot::Users, "Software"));
  ASSERT_TRUE(r.GetKeyNames(TRegistryRoot::CurrentUser, "Software\\Vendor", names));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a"})); // first-creation order, as written
  // An empty path lists the top keys of the root; "software" above added no second one.
  ASSERT_TRUE(r.GetKeyNames(TRegistryRoot::CurrentUser, "", names));
  EXPECT_EQ(names, (std::vector<std::string>{"Software"}));
  EXPECT_TRUE(r.ReadString(TRegistryRoot::CurrentUser, "Software\\Vendor\\B", "PATH", value));
  EXPECT_EQ(value, "C:\\b");
  EXPECT_TRUE(r.ReadString(TRegistryRoot::CurrentUser, "Software\\Vendor", "", value));
  EXPECT_EQ(value, "default");
  EXPECT_TRUE(r.ReadString(TRegistryRoot::LocalMachine, "Software\\Vendor\\B", "Path", value));
  EXPECT_EQ(value, "D:\\b");
  // A view sees its own keys and falls back to the shared ones.
  EXPECT_TRUE(r.ReadString(TRegistryRoot::CurrentUser, "Software\\Vendor\\B", "Path", value,
                           TRegistryView::View64));
  EXPECT_EQ(value, "C:\\b64");
  // Nothing was written for this view, so the shared value answers.
  EXPECT_TRUE(r.ReadString(TRegistryRoot::CurrentUser, "Software\\Vendor\\B", "Path", value,
                           TRegistryView::View32));
  EXPECT_EQ(value, "C:\\b");
  EXPECT_FALSE(r.ReadString(TRegistryRoot::CurrentUser, "Software\\Vendor\\a", "Path", value));
  // The memory registry is a local, so it must be taken out before it goes out of scope.
  EXPECT_EQ(SetRegistry(nullptr), &mem);
  EXPECT_FALSE(GetRegistry().KeyExists(TRegistryRoot::CurrentUser, "Software"));
}
