#include "core/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/pino_base.h"
#include "core/word_table.h"

namespace pino {
namespace {

// What the dictionary must list: keys in the order they were first added
// (a removed key added again goes last), sorted stably by bucket.
struct Model {
  struct Key {
    std::string name, value;
    char tag = 0;
  };
  std::vector<Key> keys;

  Key* Find(const std::string& name) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == name; });
    return it == keys.end() ? nullptr : &*it;
  }
  void Set(const std::string& name, const std::string& value, char tag) {
    if (Key* k = Find(name)) {
      k->value = value;
      k->tag = tag;
    } else {
      keys.push_back({name, value, tag});
    }
  }
  bool Remove(const std::string& name) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == name; });
    if (it == keys.end()) return false;
    keys.erase(it);
    return true;
  }
  std::vector<std::string> Listing() const {
    std::vector<Key> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Key& a, const Key& b) { return THash::BucketOf(a.name) < THash::BucketOf(b.name); });
    std::vector<std::string> out;
    for (const Key& k : sorted) out.push_back(k.name + "=" + k.value);
    return out;
  }
};

std::vector<std::string> Listing(const TDictionary& dict) {
  std::vector<std::string> out;
  dict.ForEach([&](const TDictionary::Entry& e) { out.push_back(std::string(e.Name()) + "=" + std::string(e.Value())); });
  return out;
}

// Keys whose double-byte characters end in 0x5C (表, ソ, 能), keys that
// differ only in their last digits, long keys and values kept apart from
// the entry, and a zero byte (the bucket sum stops there).
TEST(Dictionary, MatchesTheListingOrderThroughAddsReplacesAndRemoves) {
  std::vector<std::string> names = {"表", "ソ", "能力", "表\\", "ソフト表", std::string("a\0b", 3), std::string("a\0c", 3),
                                    std::string(40, 'k'), std::string(40, 'k') + "表"};
  for (int i = 0; i < 3000; ++i) names.push_back("w" + std::to_string(i));
  std::mt19937 random(7);
  TDictionary dict;
  Model model;
  for (int step = 0; step < 40000; ++step) {
    const std::string& name = names[random() % names.size()];
    const unsigned op = random() % 10;
    if (op < 3) {
      EXPECT_EQ(dict.Remove(name), model.Remove(name)) << name;
    } else {
      // Short values stay with the key, long ones go apart, and back.
      std::string value = random() % 4 == 0 ? std::string(30 + random() % 20, 'v') : std::to_string(step);
      const char tag = "es\0"[random() % 3];
      dict.Set(name, value, tag ? std::string_view(&tag, 1) : std::string_view());
      model.Set(name, value, tag);
    }
    if (step % 5000 == 4999) {
      ASSERT_EQ(Listing(dict), model.Listing()) << "step " << step;
      ASSERT_EQ(dict.Count(), static_cast<int>(model.keys.size()));
    }
  }
  size_t keyBytes = 0;
  for (const std::string& name : names) {
    Model::Key* key = model.Find(name);
    const TDictionary::Entry* entry = dict.Find(name);
    ASSERT_EQ(entry != nullptr, key != nullptr) << name;
    if (!key) continue;
    keyBytes += name.size();
    EXPECT_EQ(entry->Value(), key->value);
    EXPECT_EQ(entry->TagChar(), key->tag);
  }
  EXPECT_EQ(dict.KeyBytes(), keyBytes);
  // A copy lists and finds the same, and changes apart from the original.
  std::unique_ptr<TDictionary> copy = dict.CloneDictionary();
  EXPECT_EQ(Listing(*copy), model.Listing());
  copy->Set("表", "copy", "s");
  EXPECT_NE(dict.GetValue("表"), "copy");
  EXPECT_EQ(copy->Find("表")->Tag(), "s");
}

TEST(Dictionary, KeysAndValues) {
  TDictionary dict;
  // The empty key is stored and listed but never found, as in the word table.
  dict.Set("", "e", "s");
  dict.Set("", "f", "s");
  EXPECT_EQ(dict.Count(), 1);
  EXPECT_EQ(dict.Find(""), nullptr);
  EXPECT_EQ(dict.GetAsText(), "=f");
  // A value set from the entry's own value, short and long.
  TDictionary::Entry& k = dict.Set("k", "abc", "hs");
  EXPECT_EQ(k.Tag(), "s");
  dict.Set("k", k.Value().substr(1), "");
  EXPECT_EQ(dict.GetValue("k"), "bc");
  EXPECT_EQ(dict.Find("k")->Tag(), "");
  const std::string longValue(100, 'x');
  dict.Set("k", longValue, "e");
  dict.Set("k", dict.Find("k")->Value().substr(50), "e");
  EXPECT_EQ(dict.GetValue("k"), std::string(50, 'x'));
  dict.Set("k", dict.Find("k")->Value().substr(45), "e");
  EXPECT_EQ(dict.GetValue("k"), "xxxxx");
  EXPECT_FALSE(dict.Remove("absent"));
  // Lines: the name trimmed, split at the first "=", no name skipped, a
  // repeated name replaced in place.
  TDictionary lines;
  lines.LoadFromText(" 名前 =太郎=花子\r\n年齢=20\nno equals\r\n=x\r\n\r\n名前=次郎");
  EXPECT_EQ(lines.GetAsText(), "名前=次郎\r\n年齢=20");
  EXPECT_EQ(lines.GetNames(), "名前\r\n年齢");
  EXPECT_EQ(lines.Find("名前")->Tag(), "");
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.GetAsText(), "");
  lines.Set("表", "1", "e");
  EXPECT_EQ(lines.GetAsText(), "表=1");
}

// The items of 反復: lines split at CR LF, CR or LF; a final break adds no
// item, an empty line in between is one.
TEST(Dictionary, LineListSplitsAsAStringList) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n\r\nc", {"a", "b", "", "c"}},
      {"a\r\rb\n\nc\n\r", {"a", "", "b", "", "c", ""}},
      {"表\r\nソ\n能", {"表", "ソ", "能"}},
  };
  for (const Case& c : cases) {
    const TLineList list(c.text);
    std::vector<std::string> got;
    for (size_t i = 0; i < list.size(); ++i) got.emplace_back(list[i]);
    EXPECT_EQ(got, c.lines) << c.text;
    EXPECT_EQ(list.empty(), c.lines.empty());
  }
}

}  // namespace
}  // namespace pino
