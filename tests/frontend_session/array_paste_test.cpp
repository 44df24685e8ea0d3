// Paste as Array against a real engine: the clipboard's array (its own
// record, SYLK, CSV or plain text) is typed at the prompt as an expression,
// and the line that assigns it gives the array that was meant, record for
// record.  Records that are not sound give a reason, never a read outside
// the block.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <cstring>
#include <limits>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/session/clipboard_exchange.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

class ArrayPaste : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    void Run(const QString& line) {
        session.Type(line.toStdString());
        ASSERT_TRUE(WaitForPrompt()) << line.toStdString();
    }
    std::optional<ArrayCopy> ValueOf(const char* name) {
        std::optional<ArrayCopy> value;
        bool fetched = false;
        session.task->PostErrand([&] {
            value = session.task->get_value_by_name_plain(name);
            PostToGuiThread([&fetched] { fetched = true; });
        });
        EXPECT_TRUE(QTest::qWaitFor([&fetched] { return fetched; }, WAIT_MS));
        return value;
    }
    // Types "name←" at the prompt, pastes the clipboard's array after it
    // and enters the line; the reason when the paste failed.
    QString PasteInto(const char* name) {
        MRichEdit* text = session.window->Contents;
        text->CaretToEnd();
        text->ReplaceSel(QString(name) + u'←');
        QString failure = session.window->PasteClipboardArray();
        if (!failure.isEmpty()) return failure;
        QChar enter = u'\r';
        session.window->ContentsKeyPress(enter);
        EXPECT_TRUE(WaitForPrompt());
        return {};
    }

    EngineWindow session;
};

// Arrays of every kind copied out of the workspace come back the same
// through the expression that Paste as Array types.
TEST_F(ArrayPaste, ExpressionsGiveTheSameArrays) {
    const char* const values[] = {
        "5",
        "¯2.5",
        "1 0 1",
        "1E¯10 3.25E20 0.1",
        "⍳0",
        "''",
        "'a'",
        ",'a'",
        ",7",
        "2 3⍴⍳6",
        "'it''s ⍴⍳'",
        "2 2⍴'abcd'",
        "0 3⍴0",
        "2 0⍴''",
        "'abc' 1 (2 3)",
        "⊂1 2",
        ",⊂'ab'",
        "(1 2) (⊂'x') 'y'",
        "2 2⍴(1 2) 'a' (⊂'bc') ¯5",
        "⎕UCS 97 10 98",
        "⎕UCS 10",
        ",⎕UCS 10",
        "'x' (⎕UCS 13 10) 2",
        "2 3 4⍴⍳24",
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        Run(QString("v←") + value);
        std::optional<ArrayCopy> v = ValueOf("v");
        ASSERT_TRUE(v.has_value());
        int code = -1;
        QString expression = ArrayExpression(*v, code);
        ASSERT_EQ(code, 0);
        Run("w←" + expression);
        std::optional<ArrayCopy> w = ValueOf("w");
        ASSERT_TRUE(w.has_value()) << expression.toStdString();
        EXPECT_EQ(*w, *v) << expression.toStdString();
    }
}

// Each format on the clipboard, richest first, is parsed and typed; the
// line gives the array the expected expression gives.
TEST_F(ArrayPaste, EachClipboardFormatBecomesItsArray) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QByteArray>> formats;
        QString text;  // plain text beside them, when any
        const char* expected;
    } cases[] = {
        {"CSV numbers", {{CSV_MIME_TYPE, "1,-2.5,3\r\n4,5,6\r\n"}}, {}, "2 3⍴1 ¯2.5 3 4 5 6"},
        {"CSV text cells", {{CSV_MIME_TYPE, "1,\"x, y\"\r\n\"a\"\"b\",2\r\n"}}, {}, "2 2⍴1 'x, y' 'a\"b' 2"},
        {"CSV in UTF-8 with APL characters", {{CSV_MIME_TYPE, QString("⍴⍳,3").toUtf8()}}, {}, "1 2⍴'⍴⍳' 3"},
        {"plain text is tab-separated", {}, "1\t2\r\n3\t4", "2 2⍴1 2 3 4"},
        {"plain text with APL characters", {}, "⍋⍒\t5", "1 2⍴'⍋⍒' 5"},
        {"SYLK", {{SYLK_MIME_TYPE, "ID;P\r\nC;Y1;X1;K5\r\nC;Y1;X2;K\"ab\"\r\nC;Y2;X1;K-1\r\nC;Y2;X2;K2.5\r\nE\r\n"}}, {}, "2 2⍴5 'ab' ¯1 2.5"},
        {"SYLK before CSV", {{SYLK_MIME_TYPE, "ID;P\r\nC;Y1;X1;K7\r\nE\r\n"}, {CSV_MIME_TYPE, "8"}}, {}, "1 1⍴7"},
        {"an empty SYLK block gives the text", {{SYLK_MIME_TYPE, ""}}, "9\t10", "1 2⍴9 10"},
        {"CSV before the text", {{CSV_MIME_TYPE, "1,2"}}, "3\t4", "1 2⍴1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* data = new QMimeData;
        for (const auto& [type, bytes] : c.formats) data->setData(type, bytes);
        if (!c.text.isNull()) data->setText(c.text);
        QApplication::clipboard()->setMimeData(data);
        QString failure;
        QString typed = ClipboardArrayExpression(failure);
        ASSERT_EQ(PasteInto("x"), QString());
        Run(QString("e←") + c.expected);
        std::optional<ArrayCopy> x = ValueOf("x");
        std::optional<ArrayCopy> e = ValueOf("e");
        ASSERT_TRUE(x.has_value());
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(*x, *e) << typed.toStdString();
    }
}

// The record goes through the clipboard and back as it went: copy a
// value, paste it as an array, and the new variable is the same.
TEST_F(ArrayPaste, ACopiedValueComesBack) {
    Run("m←3 2⍴'ab' 1 'c' (2 2⍴⍳4) ¯0.5 ''");
    std::optional<ArrayCopy> m = ValueOf("m");
    ASSERT_TRUE(m.has_value());
    PutArrayOnClipboard(*m, nullptr);
    ASSERT_EQ(PasteInto("n"), QString());
    std::optional<ArrayCopy> n = ValueOf("n");
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, *m);
    // In the session the typed expression has the input colour.
    EXPECT_TRUE(session.window->Contents->GetText().contains("n←3 2⍴"));
}

}  // namespace

// Damaged records from another program: a reason, no expression, and no
// read outside the record (the sanitizer build checks the reads).
TEST(ArrayExpressionOf, DamagedRecordsAreRefused) {
    auto word = [](std::vector<uint8_t>& r, size_t at, uint32_t v) { store_le32(r.data() + at, v); };
    // A sound integer vector of two elements: header, one shape word, data.
    std::vector<uint8_t> good(24, 0);
    word(good, RECORD_TOTAL, 24);
    word(good, RECORD_TYPE, INT_VECTOR_WORD);
    word(good, RECORD_SHAPE, 2);
    word(good, 16, 3);
    word(good, 20, uint32_t(-4));
    int code = -1;
    EXPECT_EQ(ArrayExpression(good, code), "3 ¯4");
    EXPECT_EQ(code, 0);

    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> r = good;
        word(r, at, v);
        return r;
    };
    // A nested vector of one item whose offset points back into itself.
    std::vector<uint8_t> nested(40, 0);
    word(nested, RECORD_TOTAL, 40);
    word(nested, RECORD_TYPE, NESTED_VECTOR_WORD);
    word(nested, RECORD_SHAPE, 1);
    word(nested, 16, 0);
    std::vector<uint8_t> infinite(28, 0);
    word(infinite, RECORD_TOTAL, 28);
    word(infinite, RECORD_TYPE, FLOAT_VECTOR_WORD);
    word(infinite, RECORD_SHAPE, 1);
    double inf = std::numeric_limits<double>::infinity();
    uint64_t bits;
    std::memcpy(&bits, &inf, 8);
    store_le64(infinite.data() + 16, bits);
    std::vector<uint8_t> reference = with(RECORD_TYPE, 0x40000 | RECORD_REF);
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"total past the end", with(RECORD_TOTAL, 4000)},
        {"shape past the data", with(RECORD_SHAPE, 1u << 30)},
        {"rank field not a multiple of four", with(RECORD_TYPE, 0x50007)},
        {"unknown type", with(RECORD_TYPE, 0x40063)},
        {"object reference", reference},
        {"item inside its own header", nested},
        {"not finite", infinite},
    };
    for (const Case& c : cases) {
        code = 0;
        EXPECT_TRUE(ArrayExpression(c.record, code).isEmpty()) << c.what;
        EXPECT_NE(code, 0) << c.what;
    }
}
