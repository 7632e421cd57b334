/*
 * Feeds in-memory text and bytes to the plist parser, the base64 decoder and the inflater,
 * checking both what good input gives and how bad input is refused. Plist cases go through
 * parseText, whose result has a root on success and an error text on failure. The base64 and
 * inflate cases call the engine directly and read a refusal from a result that tests as false.
 * Inputs and expected bytes come from the restest helpers, so a change to those can make tests
 * fail here too.
 */
#include "engine/src/plist.h"

#include <gtest/gtest.h>

#include "engine/src/base64.h"
#include "resource_files.h"

namespace {

using engine::plist::Value;
using restest::bytesOf;
using restest::plistDoc;

// The byte vector made here is gone once this returns, so the tests depend on a result that keeps
// its own data rather than a view of the input.
engine::plist::ParseResult parseText(const std::string& text) {
    return engine::plist::parse(bytesOf(text));
}

TEST(Plist, ReadsEveryKindOfValue) {
    // The first string checks that leading, double and trailing blanks survive and that entities
    // are decoded. The data is wrapped over two lines: TWFu gives Man and TWE= gives Ma, hence the
    // expected ManMa.
    const auto result = parseText(plistDoc(R"(<dict>
  <key>text</key><string> two  blanks &amp; an &lt;entity&gt; </string>
  <key>empty</key><string/>
  <key>whole</key><integer>-42</integer>
  <key>real</key><real>0.25</real>
  <key>exp</key><real>-1.5e2</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>bytes</key><data>
    TWFu
    TWE=
  </data>
  <key>when</key><date>2013-05-01T10:00:00Z</date>
  <key>list</key><array><integer>1</integer><dict><key>k</key><string>v</string></dict></array>
</dict>)"));
    ASSERT_TRUE(result.root) << result.error;
    const engine::plist::Dict* d = result.root->dict();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->keys.size(), 10u);
    EXPECT_EQ(*d->find("text")->string(), " two  blanks & an <entity> ");
    EXPECT_EQ(*d->find("empty")->string(), "");
    // std::get throws if the variant holds another type, so this checks that a whole number is
    // stored as an int64 as well as its value.
    EXPECT_EQ(std::get<std::int64_t>(d->find("whole")->v), -42);
    EXPECT_EQ(std::get<double>(d->find("real")->v), 0.25);
    EXPECT_EQ(std::get<double>(d->find("exp")->v), -150.0);
    EXPECT_EQ(d->find("yes")->boolean(), true);
    EXPECT_EQ(d->find("no")->boolean(), false);
    EXPECT_EQ(*d->find("bytes")->data(), bytesOf("ManMa"));
    EXPECT_EQ(std::get<engine::plist::Date>(d->find("when")->v).text, "2013-05-01T10:00:00Z");
    const engine::plist::Array* list = d->find("list")->array();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].number(), 1.0);
    EXPECT_EQ(*(*list)[1].dict()->find("k")->string(), "v");
    EXPECT_EQ(d->find("missing"), nullptr);
}

TEST(Plist, TakesABareRootAndKeepsTheLastOfARepeatedKey) {
    const auto result =
        parseText("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>");
    ASSERT_TRUE(result.root) << result.error;
    const engine::plist::Dict* d = result.root->dict();
    // The repeated key must not leave a second entry in keys: one key stays, with the later value
    // 2.
    ASSERT_EQ(d->keys.size(), 1u);
    EXPECT_EQ(d->find("a")->number(), 2.0);
}

TEST(Plist, NumbersAndFlagsReadFromTheKindsEditorsWrite) {
    struct Case {
        Value value;
        std::optional<double> number;
        std::optional<bool> flag;
    };
    // Text counts as a number only when all of it is numeric, though blanks around it and a plus
    // sign are accepted; "12px" gives neither result. The words true and false give a flag but no
    // number, as does a real boolean.
    const Case cases[] = {
        {{std::int64_t{7}}, 7.0, true},
        {{0.0}, 0.0, false},
        {{std::string("12.5")}, 12.5, true},
        {{std::string(" -3 ")}, -3.0, true},
        {{std::string("+4")}, 4.0, true},
        {{std::string("true")}, std::nullopt, true},
        {{std::string("false")}, std::nullopt, false},
        {{std::string("12px")}, std::nullopt, std::nullopt},
        {{std::string("")}, std::nullopt, std::nullopt},
        {{true}, std::nullopt, true},
        {{engine::plist::Array{}}, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].value.number(), cases[i].number);
        EXPECT_EQ(cases[i].value.boolean(), cases[i].flag);
    }
}

TEST(Plist, MalformedDocumentsFailWithAReason) {
    struct Case {
        std::string text;
        std::string reason;
    };
    std::string deep;
    // The arrays are closed correctly, so the depth is the one thing left to refuse.
    for (int i = 0; i < 100; ++i) deep += "<array>";
    for (int i = 0; i < 100; ++i) deep += "</array>";
    const Case cases[] = {
        {"", "no XML element"},
        {"just words", "no XML element"},
        {"<plist><dict><key>a</key><string>x</dict></plist>", "malformed XML at line 1"},
        {plistDoc("<dict>\n<key>a</key>\n<integer>x1</integer></dict>"),
         "line 6: <integer> \"x1\" is not a whole number"},
        {plistDoc("<dict><key>a</key><integer>99999999999999999999</integer></dict>"),
         "not a whole number"},
        {plistDoc("<dict><key>a</key><real>1.2.3</real></dict>"), "<real> \"1.2.3\""},
        {plistDoc("<dict><key>a</key><data>@@@@</data></dict>"), "not valid base64"},
        {plistDoc("<dict><string>no key</string></dict>"), "where a <key> was expected"},
        {plistDoc("<dict><key>lonely</key></dict>"), "key \"lonely\" has no value"},
        {plistDoc("<dict><key>a</key><colour>red</colour></dict>"), "unknown element <colour>"},
        {plistDoc(""), "the <plist> element is empty"},
        {plistDoc(deep), "nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseText(c.text);
        EXPECT_FALSE(result.root);
        // A matching fragment is enough, so the wording around it may change without breaking the
        // table.
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

TEST(Base64, DecodesPaddedAndWrappedTextAndRefusesTheRest) {
    struct Case {
        std::string_view text;
        std::optional<std::string> decoded;
    };
    // Padding may be left out, but not added to a full group or followed by more text. "TWF"
    // carries 18 bits: 16 make Ma and the last two, 01, are dropped although they are not zero. A
    // lone "T" has 6 bits, too few for a byte.
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {" TW\nFu\r\n\tTQ== ", "ManM"},
        {"TWF", "Ma"},
        {"T", std::nullopt},
        {"TWFu=", std::nullopt},
        {"TQ==TQ==", std::nullopt},
        {"TQ===", std::nullopt},
        {"TW-u", std::nullopt},
        {"TWFu\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto out = engine::base64Decode(c.text);
        // This must be an ASSERT, because the comparison below dereferences c.decoded whenever out
        // has a value.
        ASSERT_EQ(out.has_value(), c.decoded.has_value());
        if (out) {
            EXPECT_EQ(*out, bytesOf(*c.decoded));
        }
    }
}

TEST(Inflate, ReadsGzipAndZlibAndRefusesDamagedOrOversizedStreams) {
    restest::Bytes original;
    // The pattern repeats after 251 bytes, so it packs well, and its values stay below 251, so the
    // cast loses nothing.
    for (int i = 0; i < 50000; ++i) original.push_back(std::uint8_t(i * 7 % 251));
    for (bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip" : "zlib");
        const restest::Bytes packed = restest::deflated(original, gzip);
        EXPECT_EQ(engine::inflateData(packed, 1 << 20), original);
        // The second argument caps the unpacked size: 49999 is one byte short, and the stream is
        // refused rather than truncated.
        EXPECT_FALSE(engine::inflateData(packed, original.size() - 1));
        const restest::Bytes cut(packed.begin(),
                                 packed.begin() + std::ptrdiff_t(packed.size() / 2));
        EXPECT_FALSE(engine::inflateData(cut, 1 << 20));
        restest::Bytes damaged = packed;
        // XOR with a nonzero mask changes a byte whatever it held, and the length stays the same,
        // so this differs from the cut stream above.
        damaged[damaged.size() / 2] ^= 0xff;
        damaged[damaged.size() / 2 + 1] ^= 0x55;
        EXPECT_FALSE(engine::inflateData(damaged, 1 << 20));
    }
    EXPECT_FALSE(engine::inflateData(bytesOf("not compressed at all"), 1 << 20));
    EXPECT_FALSE(engine::inflateData({}, 1 << 20));
}

}  // namespace
