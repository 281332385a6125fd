#include "core/UXMLFile.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

#include "core/UCoreServices.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UParser.h"
#include "core/UTextOutput.h"
#include "core/UVersion.h"

namespace vx {
namespace {

// Parses Abytes as a file read with Adecoding.
struct TParsed {
    TXMLFile doc;
    bool loaded = false;
};

std::unique_ptr<TParsed> parse(const std::string& Abytes, int32_t Adecoding = 3, int32_t Aencoding = 2) {
    auto p = std::make_unique<TParsed>();
    TDataStreamHeap stream(Abytes.data(), static_cast<int64_t>(Abytes.size()), 0);
    p->loaded = p->doc.load(stream, Adecoding, Aencoding);
    return p;
}

std::string nested(int Alevels) {
    std::string s;
    for (int i = 0; i < Alevels; ++i)
        s += "<e>";
    for (int i = 0; i < Alevels; ++i)
        s += "</e>";
    return s;
}

TEST(TXMLFileParse, AttributesInEveryQuotingAndDuplicates) {
    auto p = parse("<a one='x \"q\"' two=\"y\nz\" three dup=\"1\" dup = '2' bare=7 after=\"k\"/>");
    ASSERT_TRUE(p->loaded);
    TXMLTag* a = p->doc.getRoot();
    EXPECT_EQ(a->m_tagid, "a");
    ASSERT_EQ(a->getParamCount(), 7);
    const char* ids[] = {"one", "two", "three", "dup", "dup", "bare", "after"};
    const char* vals[] = {"x \"q\"", "y\nz", "", "1", "2", "", "k"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(a->getParamIdAt(i), ids[i]);
        EXPECT_EQ(a->getParamValueAt(i), vals[i]) << ids[i];
    }
    EXPECT_EQ(p->doc.getError(), 0);
}

TEST(TXMLFileParse, EntitiesDecodeOnceAndUnknownOnesStay) {
    auto p = parse("<a v=\"&lt;&amp;amp;&quot;&gt;&#xE4;&#xDF;&#xDC;&unknown; & x\">&amp;lt; &#xF6;</a>");
    ASSERT_TRUE(p->loaded);
    EXPECT_EQ(p->doc.getRoot()->getParam("v"), "<&amp;\">\xC3\xA4\xC3\x9F\xC3\x9C&unknown; & x");
    EXPECT_EQ(p->doc.getRoot()->m_plaintext, "&lt; \xC3\xB6");
}

TEST(TXMLFileParse, TextOrChildrenButNotBoth) {
    auto p =
        parse("<root>\r\n <t> kept \r\n text </t>\n <mixed>lost<b/>lost too<c>t</c> </mixed>\n <e/></root>");
    ASSERT_TRUE(p->loaded);
    TXMLTag* root = p->doc.getRoot();
    ASSERT_EQ(root->getChildCount(), 3);
    EXPECT_EQ(root->m_plaintext, "");
    EXPECT_EQ(root->getChildAt(0)->m_plaintext, " kept \r\n text ");
    TXMLTag* mixed = root->getChildAt(1);
    ASSERT_NE(nullptr, mixed);
    EXPECT_EQ(mixed->m_plaintext, "");
    ASSERT_EQ(mixed->getChildCount(), 2);
    EXPECT_EQ(mixed->getChildAt(0)->m_tagid, "b");
    EXPECT_EQ(mixed->getChildAt(1)->m_plaintext, "t");
    EXPECT_EQ(root->getChildAt(2)->m_tagid, "e");
    EXPECT_EQ(root->getChildAt(2)->getOwner(), root);
    EXPECT_EQ(p->doc.getError(), 0);
}

TEST(TXMLFileParse, CommentsSectionsAndInstructions) {
    auto p = parse("<a><!-- one - two -- three - --><![CDATA[x<y [z]]]><!DOCTYPE q><?pi a<z?><b/></a>");
    ASSERT_TRUE(p->loaded);
    TXMLTag* a = p->doc.getRoot();
    ASSERT_EQ(a->getChildCount(), 4);
    EXPECT_EQ(a->getChildAt(0)->m_tagid, "!--");
    // Only two dashes right before ">" end a comment.
    EXPECT_EQ(a->getChildAt(0)->m_plaintext, " one - two -- three - ");
    EXPECT_EQ(a->getChildAt(1)->m_tagid, "!");
    EXPECT_EQ(a->getChildAt(1)->m_plaintext, "[CDATA[x<y [z]]]");
    EXPECT_EQ(a->getChildAt(2)->m_tagid, "!");
    EXPECT_EQ(a->getChildAt(2)->m_plaintext, "");
    // A processing instruction is passed over and the element after it read.
    EXPECT_EQ(a->getChildAt(3)->m_tagid, "b");

    // A comment in front of the root element is the root.
    auto c = parse("<!-- header --><root/>");
    ASSERT_TRUE(c->loaded);
    EXPECT_EQ(c->doc.getRoot()->m_tagid, "!--");
    EXPECT_EQ(c->doc.getRoot()->m_plaintext, " header ");
}

TEST(TXMLFileParse, InputsWithoutRoot) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"empty", ""},
                          {"leading blank", " <a/>"},
                          {"text", "hello"},
                          {"declaration only", "<?xml version=\"1.0\"?>\r\n"},
                          {"unclosed declaration", "<?xml version="}};
    for (const Case& c : cases) {
        auto p = parse(c.bytes);
        EXPECT_FALSE(p->loaded) << c.name;
        EXPECT_FALSE(p->doc.hasRoot()) << c.name;
        EXPECT_EQ(p->doc.getError(), 0) << c.name;
    }
}

TEST(TXMLFileParse, SyntaxErrorsInTheRootLeaveNothing) {
    const char* cases[] = {"<a></b>", "<a x=\"1\" %/>",   "<a>text", "<a x=\"unclosed/>", "<a><!-- open",
                           "<a",      "<a><![CDATA[ open"};
    for (const char* c : cases) {
        auto p = parse(c);
        if (std::string(c) == "<a><!-- open" || std::string(c) == "<a><![CDATA[ open") {
            // The broken child is dropped, the root kept.
            EXPECT_TRUE(p->loaded) << c;
            EXPECT_EQ(p->doc.getRoot()->getChildCount(), 0) << c;
        } else {
            EXPECT_FALSE(p->loaded) << c;
        }
        EXPECT_EQ(p->doc.getError(), RESULT_BAD_FORM) << c;
    }
}

TEST(TXMLFileParse, SyntaxErrorDeepInsideKeepsWhatCameBefore) {
    auto p = parse("<a><ok/><b><c></x></b><never/></a>");
    ASSERT_TRUE(p->loaded);
    EXPECT_EQ(p->doc.getError(), RESULT_BAD_FORM);
    TXMLTag* a = p->doc.getRoot();
    ASSERT_EQ(a->getChildCount(), 2);
    EXPECT_EQ(a->getChildAt(0)->m_tagid, "ok");
    EXPECT_EQ(a->getChildAt(1)->m_tagid, "b");
    EXPECT_EQ(a->getChildAt(1)->getChildCount(), 0);

    // Input that ends among the children completes the element with what was read.
    auto t = parse("<a><b/><c>x</c>");
    ASSERT_TRUE(t->loaded);
    EXPECT_EQ(t->doc.getError(), 0);
    EXPECT_EQ(t->doc.getRoot()->getChildCount(), 2);
}

// Reading keeps what came before the end of a cut input without an error, but tells that the
// root was never closed, so that a reader may refuse the file.
TEST(TXMLFileParse, InputCutBeforeTheRootEndsIsMarkedUnclosed) {
    struct Case {
        const char* bytes;
        bool unclosed;
    };
    const Case cases[] = {
        {"<a><b/><c>x</c>", true},
        {"<a><b/><c>x</c></a", false},
        {"<?xml version=\"1.0\"?><data><project><zero x=\"1\"/></project>", true},
        {"<data><project><zero x=\"1\"/>", true},
        {"<data><project><zero x=\"1\"/></project></data>", false},
        {"<data/>", false},
        {"<a>\n\t<b/>\n", true},
    };
    for (const Case& c : cases) {
        auto p = parse(c.bytes);
        ASSERT_TRUE(p->loaded) << c.bytes;
        EXPECT_EQ(p->doc.getError(), 0) << c.bytes;
        EXPECT_EQ(p->doc.getUnclosed(), c.unclosed) << c.bytes;
    }
    // A syntax error is an error, not a cut; a new load starts without the mark.
    auto broken = parse("<a><b></c>");
    EXPECT_EQ(broken->doc.getError(), RESULT_BAD_FORM);
    EXPECT_FALSE(broken->doc.getUnclosed());
    TXMLFile doc;
    ASSERT_TRUE(doc.loadFromString("<a><b/>"));
    EXPECT_TRUE(doc.getUnclosed());
    ASSERT_TRUE(doc.loadFromString("<a><b/></a>"));
    EXPECT_FALSE(doc.getUnclosed());
}

TEST(TXMLFileParse, NestingLimit) {
    auto ok = parse(nested(TXMLFile::MAX_DEPTH + 1));
    ASSERT_TRUE(ok->loaded);
    EXPECT_EQ(ok->doc.getError(), 0);
    int depth = 0;
    for (TXMLTag* t = ok->doc.getRoot(); t; t = t->getChildAt(0))
        ++depth;
    EXPECT_EQ(depth, TXMLFile::MAX_DEPTH + 1);

    auto deep = parse(nested(TXMLFile::MAX_DEPTH + 2));
    ASSERT_TRUE(deep->loaded);
    EXPECT_EQ(deep->doc.getError(), RESULT_BAD_FORM);

    // Far deeper input neither exhausts the stack nor takes long.
    auto hostile = parse(std::string(200000, '<') + "a");
    EXPECT_EQ(hostile->doc.getError(), RESULT_BAD_FORM);
    auto opened = parse([] {
        std::string s;
        for (int i = 0; i < 100000; ++i)
            s += "<e>";
        return s;
    }());
    EXPECT_EQ(opened->doc.getError(), RESULT_BAD_FORM);
}

TEST(TXMLFileParse, DeclaredEncodingSwitchesTheDecoding) {
    // The same attribute value "äЖ" in the encodings a declaration can name.
    auto w1252 = parse("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a v=\"\xE4\"/>");
    ASSERT_TRUE(w1252->loaded);
    EXPECT_EQ(w1252->doc.getRoot()->getParam("v"), "\xC3\xA4");
    auto latin1 = parse("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a v=\"\xE4\"/>");
    EXPECT_EQ(latin1->doc.getRoot()->getParam("v"), "\xC3\xA4");
    auto w1251 = parse("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a v=\"\xC6\"/>");
    EXPECT_EQ(w1251->doc.getRoot()->getParam("v"), "\xD0\x96");
    // Single quotes around the name are not looked at: the file stays in its decoding.
    auto single = parse("<?xml version='1.0' encoding='windows-1252'?><a v=\"\xC3\xA4\"/>");
    EXPECT_EQ(single->doc.getRoot()->getParam("v"), "\xC3\xA4");

    // A UTF-8 file with byte-order mark and declaration reads like the bare document read
    // as UTF-8, even when the caller asked for a code page.
    auto bom = parse("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC3\xA4\"/>", 5, 2);
    auto bare = parse("<a v=\"\xC3\xA4\"/>", 3);
    ASSERT_TRUE(bom->loaded);
    EXPECT_EQ(bom->doc.getRoot()->getParam("v"), bare->doc.getRoot()->getParam("v"));
}

TEST(TXMLFileParse, LoadFromMissingFileIsFalseWithoutError) {
    TXMLFile doc;
    EXPECT_FALSE(doc.load(std::string("/nonexistent/dir/file.xml"), 3, 2));
    EXPECT_EQ(doc.getError(), 0);
}

// A question service that answers as told and records what it was asked.
class TFakeServices final : public TCoreServicesInterface {
public:
    explicit TFakeServices(bool Aanswer) : m_answer(Aanswer), m_previous(setCoreServices(this)) {}
    ~TFakeServices() override { setCoreServices(m_previous); }
    std::string getUserName() override { return "QWER"; }
    bool askNewerVersion(const std::string& Aversion) override {
        asked.push_back(Aversion);
        return m_answer;
    }
    void logNewerVersionWarning(const std::string& Aversion) override { logged.push_back(Aversion); }

    std::vector<std::string> asked;
    std::vector<std::string> logged;

private:
    bool m_answer;
    TCoreServicesInterface* m_previous;
};

class TXMLFileWrite : public ::testing::Test {
protected:
    std::string path(const std::string& Aname) const { return m_temp.file(Aname); }

    static std::string readFile(const std::string& Afilename) { return test::readFile(Afilename); }

    // Runs a shell command; its exit status and what it printed on both channels.
    static int run(const std::string& Acommand, std::string* Aoutput = nullptr) {
        int exit = -1;
        const std::string out = test::runCommand(Acommand + " 2>&1", &exit);
        if (Aoutput)
            *Aoutput = out;
        return exit;
    }

    test::TTempDir m_temp;
};

// A document with everything the writer treats specially: escaped values and texts,
// comments, a CDATA section, nesting, empty elements and non-ASCII text.
std::unique_ptr<TXMLTag> sampleTree(const std::string& Atext) {
    auto root = std::make_unique<TXMLTag>("project");
    root->addParam("name", Atext);
    root->addParam("tricky", "a<b & \"c\" > d 'e' &amp; &lt;");
    TXMLTag* comment = root->newChild("!--");
    comment->m_plaintext = " saved by tests ";
    TXMLTag* settings = root->newChild("settings");
    settings->newChild("empty");
    TXMLTag* t = settings->newChild("text");
    t->m_plaintext = "x < y && " + Atext;
    t->addParam("k", "v");
    TXMLTag* cdata = root->newChild("!");
    cdata->m_plaintext = "[CDATA[raw <markup> & stuff]]";
    TXMLTag* deep = root->newChild("a")->newChild("b")->newChild("c");
    deep->setParamFloat2d("p", TFloat2d{{{1.5, -2}}});
    root->newChild("!--"); // an empty comment is left out
    return root;
}

// The document's string form, checked to read back without error to a document that
// writes the same text.
std::string stableText(TXMLFile& Adoc) {
    const std::string text = Adoc.writeToString();
    TXMLFile back;
    EXPECT_TRUE(back.loadFromString(text)) << text;
    EXPECT_EQ(back.getError(), 0) << text;
    EXPECT_EQ(back.writeToString(), text);
    return text;
}

std::string treeDump(const TXMLTag& Atag, const std::string& Aindent = "") {
    std::string s = Aindent + "<" + Atag.m_tagid;
    for (int32_t i = 0; i < Atag.getParamCount(); ++i)
        s += " " + Atag.getParamIdAt(i) + "=[" + Atag.getParamValueAt(i) + "]";
    s += "> [" + Atag.m_plaintext + "]\n";
    for (int32_t i = 0; i < Atag.getChildCount(); ++i)
        s += treeDump(*Atag.getChildAt(i), Aindent + "  ");
    return s;
}

TEST_F(TXMLFileWrite, ExactLayoutOfAWrittenDocument) {
    TXMLFile doc;
    doc.setRoot(sampleTree("plain"));
    TDataStreamHeap memory;
    TTextOutput out(&memory, DECODING_UTF8, false);
    EXPECT_EQ(doc.write(out, ENCODING_WESTERN), 0);
    const std::string written(reinterpret_cast<const char*>(memory.stream()), memory.getSize());
    EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<project name=\"plain\" tricky=\"a&lt;b &amp; &quot;c&quot; &gt; d 'e' &amp;amp; "
                       "&amp;lt;\">\r\n"
                       "\t<!-- saved by tests -->\r\n"
                       "\t<settings>\r\n"
                       "\t\t<empty/>\r\n"
                       "\t\t<text k=\"v\">x &lt; y &amp;&amp; plain</text>\r\n"
                       "\t</settings>\r\n"
                       "\t<![CDATA[raw <markup> & stuff]]>\r\n"
                       "\t<a>\r\n"
                       "\t\t<b>\r\n"
                       "\t\t\t<c p=\"1.5; -2\"/>\r\n"
                       "\t\t</b>\r\n"
                       "\t</a>\r\n"
                       "</project>\r\n");
}

TEST_F(TXMLFileWrite, DeclarationFollowsTheOutputEncoding) {
    struct Case {
        int32_t decoding, encoding;
        const char* declaration;
    };
    const Case cases[] = {
        {DECODING_UTF8, 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"},
        {DECODING_CODEPAGE, ENCODING_CYRILLIC, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"},
        {DECODING_CODEPAGE, ENCODING_WESTERN, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"},
        {DECODING_CODEPAGE, ENCODING_CHINESE, ""},
        {DECODING_OEM, ENCODING_WESTERN, ""}};
    for (const Case& c : cases) {
        TXMLFile doc;
        doc.setRoot(std::make_unique<TXMLTag>("r"));
        TDataStreamHeap memory;
        TTextOutput out(&memory, c.decoding, false);
        doc.write(out, c.encoding);
        const std::string written(reinterpret_cast<const char*>(memory.stream()), memory.getSize());
        EXPECT_EQ(written, std::string(c.declaration) + "<r/>\r\n") << c.decoding << "/" << c.encoding;
    }

    TXMLFile empty;
    TDataStreamHeap memory;
    TTextOutput out(&memory, DECODING_UTF8, false);
    EXPECT_EQ(empty.write(out, 2), 0);
    EXPECT_EQ(memory.getSize(), 0);
}

TEST_F(TXMLFileWrite, WriterStreamErrorIsReported) {
    TXMLFile doc;
    doc.setRoot(sampleTree("x"));
    const char block[4] = {};
    TDataStreamHeap readOnly(block, sizeof block, 0);
    TTextOutput out(&readOnly, DECODING_UTF8, false);
    EXPECT_EQ(doc.write(out, ENCODING_WESTERN), RESULT_WRITE_SHORT);
}

TEST_F(TXMLFileWrite, EveryEncodingRoundTripsAndPassesXmllint) {
    struct Case {
        const char* name;
        int32_t decoding, encoding;
        std::string text;      // non-ASCII text the encoding can hold
        const char* iconvName; // how iconv names the file's encoding
        size_t bomSize;
    };
    const Case cases[] = {
        {"utf8", DECODING_UTF8, 2,
         "\xC3\xA4\xC3\xB6\xC3\xBC \xD0\x96\xD0\xAF \xE4\xB8\xAD \xE2\x82\xAC \xF0\x9F\x98\x80", "UTF-8", 3},
        {"ucs2", DECODING_UCS2, 2, "\xC3\xA4\xC3\x9F \xD0\x96 \xE4\xB8\xAD \xE2\x82\xAC", "UTF-16LE", 2},
        {"cp1251", DECODING_CODEPAGE, ENCODING_CYRILLIC, "\xD0\x96\xD0\xAF\xD0\xB4 \xD1\x91", "WINDOWS-1251",
         0},
        {"cp1252", DECODING_CODEPAGE, ENCODING_WESTERN,
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xE2\x82\xAC \xC3\xA9", "WINDOWS-1252", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXMLFile doc;
        doc.setRoot(sampleTree(c.text));
        const std::string first = path(std::string(c.name) + ".xml");
        ASSERT_EQ(doc.write(first, c.decoding, c.encoding), 0);

        // An independent parser accepts the file.
        std::string lint;
        EXPECT_EQ(run("xmllint --noout '" + first + "'", &lint), 0) << lint;

        // The bytes after the byte-order mark are the text in the named encoding.
        const std::string bytes = readFile(first);
        const std::string body = path(std::string(c.name) + ".body");
        std::ofstream(body, std::ios::binary) << bytes.substr(c.bomSize);
        std::string utf8;
        ASSERT_EQ(run(std::string("iconv -f ") + c.iconvName + " -t UTF-8 '" + body + "'", &utf8), 0);
        EXPECT_NE(utf8.find("<project name=\"" + c.text + "\""), std::string::npos) << utf8;

        // Read back, the tree is the same, and written again the file is identical.
        TXMLFile back;
        ASSERT_TRUE(back.load(first, DECODING_UTF8, ENCODING_WESTERN));
        EXPECT_EQ(back.getError(), 0);
        auto expected = sampleTree(c.text);
        expected->deleteChild(expected->getChildCount() - 1); // the empty comment is not written
        EXPECT_EQ(treeDump(*back.getRoot()), treeDump(*expected));
        const std::string second = path(std::string(c.name) + ".2.xml");
        ASSERT_EQ(back.write(second, c.decoding, c.encoding), 0);
        EXPECT_EQ(readFile(second), bytes);
    }
}

TEST_F(TXMLFileWrite, FileNamesThatAreNoUtf8ReadBackByteForByteFromValidFiles) {
    // A Latin-1 folder name, a cut-off sequence, and a name that holds one of the private-use
    // characters that stand for bytes; as a value and as a text.
    const std::string names[] = {"/srv/Stra\xDF"
                                 "e/h\xF6hen.xyz",
                                 "cut\xE2\x82", "pua\xEE\xBF\x9F.txt"};
    for (const int32_t decoding : {DECODING_UTF8, DECODING_UCS2}) {
        SCOPED_TRACE(decoding);
        TXMLFile doc;
        doc.setRoot(std::make_unique<TXMLTag>("project"));
        for (const std::string& name : names)
            doc.getRoot()->newChild("d")->addParam("name", name);
        doc.getRoot()->newChild("text")->m_plaintext = names[0] + " & more";
        const std::string file = path("names" + std::to_string(decoding) + ".xml");
        ASSERT_EQ(doc.write(file, decoding, ENCODING_WESTERN), 0);
        std::string lint;
        EXPECT_EQ(run("xmllint --noout '" + file + "'", &lint), 0) << lint;

        TXMLFile back;
        ASSERT_TRUE(back.load(file, DECODING_UTF8, ENCODING_WESTERN));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(back.getRoot()->getChildAt(i)->getParam("name"), names[i]);
        EXPECT_EQ(back.getRoot()->getChildAt(3)->m_plaintext, names[0] + " & more");
        EXPECT_EQ(back.writeToString(), doc.writeToString());
    }
    // Files of earlier versions keep reading as they did: a raw Latin-1 byte is its character,
    // a U+FFFD stays one.
    auto old = parse("<d name=\"Stra\xDF"
                     "e\" other=\"Stra\xEF\xBF\xBD"
                     "e\"/>");
    EXPECT_EQ(old->doc.getRoot()->getParam("name"), "Stra\xC3\x9F"
                                                    "e");
    EXPECT_EQ(old->doc.getRoot()->getParam("other"), "Stra\xEF\xBF\xBD"
                                                     "e");
}

TEST_F(TXMLFileWrite, CharactersACodePageLacksBecomeQuestionMarks) {
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("r"));
    doc.getRoot()->addParam("v", "\xD0\x96\xC3\xA4");
    const std::string file = path("lossy.xml");
    ASSERT_EQ(doc.write(file, DECODING_CODEPAGE, ENCODING_CYRILLIC), 0);
    TXMLFile back;
    ASSERT_TRUE(back.load(file, DECODING_UTF8, ENCODING_WESTERN));
    EXPECT_EQ(back.getRoot()->getParam("v"), "\xD0\x96?");
}

TEST_F(TXMLFileWrite, SaveReplacesTheWholeFileOrReportsFailure) {
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("r"));
    const std::string file = path("kept.xml");
    std::ofstream(file) << std::string(1000, 'x');
    ASSERT_EQ(doc.write(file, DECODING_UTF8, 2), 0);
    EXPECT_EQ(readFile(file), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>\r\n");

    const TFileRetryPause previous = setFileRetryPause([](int) {});
    EXPECT_EQ(doc.write(path("missing/dir/x.xml"), DECODING_UTF8, 2), RESULT_CANNOT_CREATE);
    setFileRetryPause(previous);
    EXPECT_FALSE(fileExists(path("missing/dir/x.xml")));
}

TEST_F(TXMLFileWrite, ElementWithOnlyEmptyMarkupIsWrittenEmpty) {
    // Markup without text ("<!" followed by an unknown byte) is not written; its parent
    // must then be written as an empty element, or it would read back with a text.
    auto p = parse(std::string("<a x='s' y=\"d\" z><!\xFE\xD7[z]]]\x01", 27));
    ASSERT_TRUE(p->loaded);
    ASSERT_EQ(p->doc.getRoot()->getChildCount(), 1);
    const std::string text = stableText(p->doc);
    EXPECT_TRUE(text.ends_with("<a x=\"s\" y=\"d\" z=\"\"/>")) << text;
}

TEST_F(TXMLFileWrite, BrokenCommentOpenerIsNotWrittenAsAnElement) {
    // "<!-" that is no comment makes an element "!-" that keeps the attributes read before
    // it; written as "<!- x=...>" it would be no XML and read back differently.
    auto p = parse("<a x=77 y!- c - -- z><b/>");
    ASSERT_TRUE(p->loaded);
    EXPECT_EQ(p->doc.getRoot()->m_tagid, "!-");
    EXPECT_EQ(p->doc.getRoot()->getParamCount(), 3); // x, 7 and y: the unquoted value's first digit is lost
    EXPECT_EQ(p->doc.writeToString(), "<?xml version=\"1.0\" encoding=\"UCS2\"?>");

    auto inner = parse("<r><a x=77 y!- c - -- z><b/></r>");
    ASSERT_TRUE(inner->loaded);
    ASSERT_EQ(inner->doc.getRoot()->getChildCount(), 2);
    const std::string text = stableText(inner->doc);
    EXPECT_TRUE(text.ends_with("<r>\t<b/></r>")) << text;
}

TEST_F(TXMLFileWrite, NamelessElementIsNotWritten) {
    // "< />" reads as an element without a name; written as "</>" it would read back as an
    // end tag, and the whole file would fail to load.
    auto p = parse("<r>< /><b/>< x='1'>t</></r>");
    ASSERT_TRUE(p->loaded);
    EXPECT_EQ(p->doc.getError(), 0);
    ASSERT_EQ(p->doc.getRoot()->getChildCount(), 3);
    const std::string text = stableText(p->doc);
    EXPECT_TRUE(text.ends_with("<r>\t<b/></r>")) << text;
}

TEST_F(TXMLFileWrite, StringFormIsUcs2DeclarationWithoutLineEnds) {
    TXMLFile doc;
    doc.setRoot(sampleTree("\xC3\xA4\xE4\xB8\xAD"));
    const std::string text = doc.writeToString();
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\" encoding=\"UCS2\"?><project name=\"\xC3\xA4\xE4\xB8\xAD\""))
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.ends_with("</project>"));

    TXMLFile back;
    ASSERT_TRUE(back.loadFromString(text));
    EXPECT_EQ(back.getError(), 0);
    EXPECT_EQ(back.writeToString(), text);

    EXPECT_FALSE(back.loadFromString(""));
    EXPECT_FALSE(back.hasRoot());
}

TEST_F(TXMLFileWrite, DataFileHeader) {
    TFakeServices services(true);
    TXMLFile doc("Creator", "2024.01.31", "VireoModel", "1.2.3.4", "abc123");
    TDataStreamHeap memory;
    TTextOutput out(&memory, DECODING_UTF8, false);
    ASSERT_EQ(doc.write(out, 2), 0);
    const std::string written(reinterpret_cast<const char*>(memory.stream()), memory.getSize());
    const std::string editorDate = doc.getRoot()->getChildAt(0)->getChildAt(1)->getParam("date");
    EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<zvdatafile>\r\n"
                       "\t<description>\r\n"
                       "\t\t<creator name=\"Creator\" date=\"2024.01.31\"/>\r\n"
                       "\t\t<editor name=\"QWER\" date=\"" +
                           editorDate +
                           "\"/>\r\n"
                           "\t\t<content type=\"application\" name=\"VireoModel\" version=\"1.2.3.4\" "
                           "changeset=\"abc123\"/>\r\n"
                           "\t</description>\r\n"
                           "</zvdatafile>\r\n");

    // The short form names the current user as creator, today, and no editor.
    TXMLFile app("VireoModel", programVersion(false), programBuildId());
    TXMLTag* description = app.getRoot()->findChild("description");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->getChildCount(), 2);
    EXPECT_EQ(description->findChild("creator")->getParam("name"), "QWER");
    EXPECT_EQ(description->findChild("creator")->getParam("date"), editorDate);
    EXPECT_EQ(description->findChild("content")->getParam("changeset"), programBuildId());
}

// A text whose absence reads as something else is written even when empty, and reads back
// empty; a missing one still reads as the default, and a plain empty value is no attribute.
TEST_F(TXMLFileWrite, AnEmptyValueKeptIsWrittenAndReadsBackEmpty) {
    TXMLFile doc;
    auto root = std::make_unique<TXMLTag>("d");
    root->setParam("info", "before");
    root->setParamKeepEmpty("info", "");
    root->setParamKeepEmpty("name", "kept");
    root->setParam("plain", "");
    doc.setRoot(std::move(root));
    const std::string text = stableText(doc);
    EXPECT_NE(text.find("<d info=\"\" name=\"kept\"/>"), std::string::npos) << text;

    TXMLFile back;
    ASSERT_TRUE(back.loadFromString(text));
    const TXMLTag& read = *back.getRoot();
    EXPECT_EQ(read.getParamKeepEmpty("info", "default"), "");
    EXPECT_EQ(read.getParamKeepEmpty("INFO", "default"), "") << "names match ignoring case, as getParam";
    EXPECT_EQ(read.getParamKeepEmpty("name", "default"), "kept");
    EXPECT_EQ(read.getParamKeepEmpty("plain", "default"), "default");
    EXPECT_EQ(read.getParam("info", "default"), "default") << "getParam takes empty for missing";
}

// A version text with the program's major part raised by Araise (which may be negative)
// and the other parts as given.
std::string versionAround(int Araise, const std::string& Arest) {
    return std::to_string(std::stoi(programVersion(true)) + Araise) + Arest;
}

std::unique_ptr<TXMLFile> fileOfVersion(const std::string& Aversion) {
    return std::make_unique<TXMLFile>("c", "2020.01.01", "VireoModel", Aversion, "x");
}

TEST(TXMLFileVersion, NewerFileIsQuestioned) {
    const std::string newer = versionAround(1, ".0.0.1");
    {
        TFakeServices yes(true);
        EXPECT_TRUE(fileOfVersion(newer)->checkVersion());
        EXPECT_EQ(yes.asked, std::vector<std::string>{newer});
        EXPECT_EQ(yes.logged, std::vector<std::string>{newer});
    }
    {
        TFakeServices no(false);
        EXPECT_FALSE(fileOfVersion(newer)->checkVersion());
        EXPECT_EQ(no.asked.size(), 1u);
        EXPECT_TRUE(no.logged.empty());
    }
    {
        TFakeServices any(true);
        EXPECT_FALSE(fileOfVersion(newer)->checkVersionMsg());
        EXPECT_TRUE(any.asked.empty());
        EXPECT_EQ(any.logged, std::vector<std::string>{newer});
    }
    // Without a question service the check does not block and refuses the newer file.
    EXPECT_FALSE(fileOfVersion(newer)->checkVersion());
    EXPECT_FALSE(fileOfVersion(newer)->checkVersionMsg());
}

TEST(TXMLFileVersion, OlderEqualOrUnversionedFilesPass) {
    TFakeServices services(false);
    // Only the first three parts count: the build number never makes a file newer.
    const std::string shortVersion = programVersion(true);
    for (const std::string& v :
         {versionAround(-1, ".99.99"), shortVersion, shortVersion + ".999999", std::string("")}) {
        EXPECT_TRUE(fileOfVersion(v)->checkVersion()) << v;
        EXPECT_TRUE(fileOfVersion(v)->checkVersionMsg()) << v;
    }
    TXMLFile bare;
    EXPECT_TRUE(bare.checkVersion());
    bare.setRoot(std::make_unique<TXMLTag>("zvdatafile"));
    EXPECT_TRUE(bare.checkVersion());
    EXPECT_TRUE(services.asked.empty());
    EXPECT_TRUE(services.logged.empty());
}

TEST(TXMLFileVersion, FirstThreePartsDecideInOrder) {
    int parts[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(programVersion(true).c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]), 3);
    const auto text = [&](int Aa, int Ab, int Ac, const std::string& Arest = "") {
        return std::to_string(Aa) + "." + std::to_string(Ab) + "." + std::to_string(Ac) + Arest;
    };
    const auto [a, b, c] = parts;
    struct Case {
        std::string version;
        bool newer;
    };
    const Case cases[] = {
        {text(a, b, c + 1), true},
        {text(a, b + 1, 0), true},
        {text(a + 1, 0, 0, ".1"), true},
        {std::to_string(a + 1), true}, // the missing parts count as 0
        {std::to_string(a) + "." + std::to_string(b + 1) + ".x", true},
        {text(a, b, c, ".999"), false}, // the build number never counts
        {text(a - 1, b + 9, c + 9), false},
        {text(a, b, c), false},
        {text(a, b, c + 1, "beta"), false}, // a non-numeric part counts as 0, not as its digits
    };
    for (const Case& v : cases) {
        TFakeServices services(false);
        EXPECT_EQ(fileOfVersion(v.version)->checkVersionMsg(), !v.newer) << v.version;
        EXPECT_EQ(services.logged.size(), v.newer ? 1u : 0u) << v.version;
    }
}

TEST(TXMLFileRoot, OwnershipMoves) {
    TXMLFile a("App", "1", "x");
    TXMLFile b;
    TXMLTag* root = a.getRoot();
    b.ownRoot(a);
    EXPECT_FALSE(a.hasRoot());
    EXPECT_EQ(b.getRoot(), root);
    std::unique_ptr<TXMLTag> taken = b.ownRoot();
    EXPECT_EQ(taken.get(), root);
    EXPECT_FALSE(b.hasRoot());
    EXPECT_EQ(b.setRoot(std::move(taken)), nullptr);
    std::unique_ptr<TXMLTag> previous = b.setRoot(std::make_unique<TXMLTag>("other"));
    EXPECT_EQ(previous.get(), root);
    b.reset();
    EXPECT_FALSE(b.hasRoot());
}

} // namespace
} // namespace vx
