// Executed text that runs out of room as its line starts: the WS FULL on
// pushing the text's first statement marker leaves the text's level with
// nothing above its frame, and leaving that level must not discard the
// caller's items past the frame (which freed words of the frame as blocks:
// SYSTEM ERROR and a cleared workspace).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace_fixture.h"

namespace {

class ExecutedTextFullTest : public SessionTest {
protected:
    ExecutedTextFullTest() : SessionTest(128 << 10) {}
};

// A session the state-indicator fuzzer found (scripts/fuzz_si.py, reduced):
// ⎕EC 'BIG 5000' in a workspace filled but for a few hundred bytes.
TEST_F(ExecutedTextFullTest, ControlledTextThatCannotStartKeepsTheWorkspace) {
    std::string out = run({
        "LOW←50⍴'l'",
        "WORK←'precious' (⍳100) (2 3⍴'abcdef')",
        "⎕FX 'R←E1 A' 'R←A+U1'",
        "⎕FX 'R←E2 A' 'R←A' 'R←R÷Z0' 'R←R+1'",
        "⎕FX 'R←N0' 'R←U2'",
        "⎕FX 'R←A D2 B;L' 'L←A' 'R←L,B,U3'",
        "⎕FX 'R←X1 A' 'R←⍎A'",
        "⎕FX 'R←X2 A' 'R←''¯1'' ⎕EA A'",
        "⎕FX 'R←X3 A' 'R←⎕EC A'",
        "⎕FX 'V1 A' '⍎A'",
        "⎕FX 'R←REC N' '→(N≤0)/L1' 'R←REC N-1' '→0' 'L1:R←U1'",
        "⎕FX 'R←BIG N' 'R←N⍴''x''' 'R←⍴R'",
        "⎕FX 'R←TRY A' ':Try' 'R←E1 A' ':CatchAll' 'R←¯2' ':EndTry'",
        "⎕FX 'R←ERX A' '⎕ERX 4' 'R←E2 A' '→0' 'R←¯3'",
        "⎕FX 'R←BX A' 'R←⍎''→3''' 'R←¯4' 'R←A+U1'",
        "⎕FX 'R←SIG A' '⎕ES ''boom''' 'R←A'",
        "⎕FX 'R←LOOP N;I;T' 'I←0' 'L:I←I+1' 'T←I⍴''t''' '→(I<N)/L' 'R←I+U1'",
        "⎕FX 'R←OUT A' 'R←E1 X1 A'",
        "⎕FX 'R←EACH A' 'R←E1¨A'",
        "⎕FX 'R←DEEP A' 'R←X1 ''X2 ''''X3 ''''''''E2 A'''''''''''''''",
        "⎕FX 'R←FILL A;T' 'T←(⌊0.4×⎕WA)⍴''f''' 'R←A+U1' 'R←⍴T'",
        "1 2 ⎕STOP 'FILL'",
        "U2←2",
        "P←(⌊⎕WA×0.9)⍴'p'",
        "'0' ⎕EA 'FILL 18'",
        "⍎'BX 14'",
        "(E1 1)(DEEP 17)",
        "(FILL 18)(OUT 'E1 16')",
        "Q←⍴'X1 ''E1 5''' ⎕EA '''a'' D2 ''b'''",
        "'0' ⎕EA 'X1 ''N0'''",
        "Q←⍴'FILL 18' ⎕EA 'REC 20'",
        "⍎'1+E1 2 3' ⋄ E1 2 3",
        "'0' ⎕EA 'FILL 18'",
        "(X1 '⍎''E1 7''')(SIG 15)",
        "Q←⍴'REC 3' ⎕EA 'BIG 300000'",
        "BIG 5000",
        "V1 'DEEP 17'",
        "X3 'V1 '')SIC 1''' ⋄ REC 3",
        "'KEPT:',⍕WORK≡'precious' (⍳100) (2 3⍴'abcdef')",
        "X1 'E1 5'",
        "⎕EC '→1'",
        "BIG 5000 ⋄ X2 'E1 8'",
        "LOW←⍬ ⋄ SQ←(0⌈⎕WA-400)⍴' ' ⋄ ⎕EX 'SQ' ⋄ LOW←50⍴'l'",
        "⎕EC 'BIG 5000'",
        ")SIC",
        "LOW←⍬",
        "'KEPT:',⍕WORK≡'precious' (⍳100) (2 3⍴'abcdef')",
        ")SIC"});
    EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("CLEAR WS"), std::string::npos) << out;
    EXPECT_NE(out.rfind("KEPT:1"), std::string::npos) << out;
}

}  // namespace
