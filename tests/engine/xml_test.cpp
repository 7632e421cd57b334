// pugixml and the small XML reader (the browser build's) held to the same reading of one table,
// down to the words and line of what is wrong.
#include "engine/src/xml.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "resource_files.h"

namespace engine::xml {
// Failures show the tree, not its bytes.
void PrintTo(const Element& e, std::ostream* os) {
    *os << '<' << e.name << " @" << e.offset << '>' << testing::PrintToString(e.text);
    // Children are printed inside their parent's tags. gtest finds this function through the
    // argument's namespace, so it has to stay in engine::xml.
    for (const Element& c : e.children) PrintTo(c, os);
    *os << "</" << e.name << '>';
}
}  // namespace engine::xml

namespace {

using engine::xml::Document;
using restest::bytesOf;

constexpr std::string_view Root = "a root", NoElement = "no element", Malformed = "malformed";

// A root decides first; without one, the start of the error text tells the two failures apart. If
// that wording changes in the readers, NoElement rows turn into Malformed here.
std::string_view outcomeOf(const Document& d) {
    if (d.root) return Root;
    return d.error.starts_with("no XML element") ? NoElement : Malformed;
}

TEST(XmlReaders, BothReadEveryDocumentAlike) {
    struct Case {
        // A real zero byte in the literal would end the string_view at that point, and "<r/>@x>"
        // would be tested as "<r/>" alone.
        std::string_view text;  // '@' stands for a zero byte
        std::string_view outcome;
    };
    // clang-format off
    const Case cases[] = {
        {"<r/>", Root},
        {"<r a='1' b=\"2\"></r >", Root},
        {"\xef\xbb\xbf<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY>]><!-- c --><r/>", Root},
        {"", NoElement},
        {"just words", NoElement},
        {"<!DOCTYPE a>", NoElement},
        {"<r>", Malformed},
        {"<r></s>", Malformed},
        {"<r a=1/>", Malformed},
        // Cut short at the end.
        {"<r/", Malformed},
        {"<r", Malformed},
        {"<r a", Malformed},
        {"<r></r", Malformed},
        {"<r></", Malformed},
        {"<r><![CDATA[x]]", Malformed},
        {"abc<", Malformed},
        {"<r/><", Malformed},
        {"x@<", NoElement},
        {"<r/>x@<", Root},
        // A zero byte ends the reading; it closes nothing.
        {"<r/>@x>", Root},
        {"<r/@x>", Malformed},
        {"<r a='1' /@>", Malformed},
        {"<r></r@x>", Malformed},
        {"<r></r @>", Malformed},
        {"<!-- a --@>", Malformed},
        {"<?p ?@>", Malformed},
        {"<!DOCTYPE a@b>", Malformed},
        {"<!DOCTYPE a [@]>", Malformed},
        {"<!DOCTYPE a \"x@y\"><r/>", Malformed},
        {"<r>ab@cd</r>", Malformed},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string text(c.text);
        for (char& ch : text) {
            if (ch == '@') ch = '\0';
        }
        // The trace shows the text with its '@' marks, since zero bytes would not be readable in a
        // failure.
        SCOPED_TRACE(std::string(c.text));
        const restest::Bytes bytes = bytesOf(text);
        const Document pugi = engine::xml::readWithPugixml(bytes);
        const Document small = engine::xml::readSmall(bytes);
        EXPECT_EQ(outcomeOf(pugi), c.outcome) << pugi.error;
        EXPECT_EQ(outcomeOf(small), c.outcome) << small.error;
        // Two failed readings have no root and so count as equal here; the error comparison below
        // covers them.
        EXPECT_EQ(pugi.root, small.root);
        // The same words and line, for the same log line in every build.
        EXPECT_EQ(pugi.error, small.error);
    }
}

TEST(XmlReaders, BothKeepTheSameTextNamesAndPlaces) {
    // Nested five levels deeper than the readers keep, so the cut at the limit is exercised.
    std::string deep;
    for (int i = 0; i < engine::xml::kMaxKeptDepth + 5; ++i) deep += "<d>";
    for (int i = 0; i < engine::xml::kMaxKeptDepth + 5; ++i) deep += "</d>";
    const restest::Bytes bytes = bytesOf(
        "<?xml version=\"1.0\"?>\n<plist>\r\n"
        "<k>a &amp; b &lt;&gt; &quot;&apos; &#65;&#x42; &bogus; "
        "&#xZZ;</k>\r\n"
        "<k><![CDATA[<kept> &amp;\r\n]]>after</k>"
        "<k>one<!-- gone -->two<e/>three</k>" +
        deep + "</plist>");
    const Document pugi = engine::xml::readWithPugixml(bytes);
    const Document small = engine::xml::readSmall(bytes);
    // Fatal, because root is dereferenced below. The exact values are checked on the small reader
    // only; the comparison of roots carries them over to pugixml.
    ASSERT_TRUE(small.root) << small.error;
    EXPECT_EQ(pugi.root, small.root);
    const engine::xml::Element& root = *small.root;
    EXPECT_EQ(root.name, "plist");
    // The offset is that of the name, not of its bracket: the declaration takes 21 bytes and the
    // newline one, so '<' is at 22 and "plist" at 23.
    EXPECT_EQ(root.offset, 23u);
    // Three k elements and the outermost d; the line breaks between them add no children.
    ASSERT_EQ(root.children.size(), 4u);
    // Known entities and character numbers are decoded, while unknown or malformed ones stay as
    // written.
    EXPECT_EQ(root.children[0].text, "a & b <> \"' AB &bogus; &#xZZ;");
    // Inside CDATA entities are left alone, but the CR LF still becomes a single newline, and the
    // text after the section is joined on.
    EXPECT_EQ(root.children[1].text, "<kept> &amp;\nafter");
    // Neither the comment nor the child element splits the text; the pieces around them are
    // joined.
    EXPECT_EQ(root.children[2].text, "onetwothree");
    std::size_t kept = 0;
    for (const engine::xml::Element* e = &root.children[3]; e; ++kept) {
        e = e->children.empty() ? nullptr : &e->children[0];
    }
    // The loop counts the d elements along the first children. The plist element uses up one
    // level: with a limit of 10, 15 would be written and 9 kept.
    EXPECT_EQ(kept, std::size_t(engine::xml::kMaxKeptDepth - 1));
}

}  // namespace
