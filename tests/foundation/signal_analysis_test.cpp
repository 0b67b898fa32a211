/*
 * Checks four signal helpers. CMaskMatcher pairs two lists of bit masks, DiscreteFourierTransform
 * runs forward and inverse, MeanOfValues averages values, and WriteSignalFile writes a CRLF table
 * file to the current folder. Masks and Show build and print arrays, so matcher results compare as
 * plain strings. InTempFolder moves the working folder into a fresh temporary folder for each file
 * test and moves back when it goes out of scope.
 */
#include "signal_analysis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

// Builds a CDWordArray from a brace list so that a table row can give its masks inline.
CDWordArray Masks(std::initializer_list<DWORD> values) {
    CDWordArray a;
    for (DWORD v : values) a.Add(v);
    return a;
}

// Prints each entry as a signed int followed by a blank, so an unpaired entry (DWORD -1) shows as
// "-1". For example {-1, 0} prints "-1 0 ".
std::string Show(const CDWordArray& a) {
    std::string s;
    for (DWORD v : a) s += std::to_string(static_cast<int>(v)) + " ";
    return s;
}

// Entry j of the result is the index in first that second[j] is paired with, or -1 if it has no
// pair. In the last row, pairing second[1] (0xFF) with first[0] (0xFF) shares 8 bits. That beats
// two pairs scoring 1 each, and since pairs keep their order, second[0] is then left with no pair.
TEST(MaskMatcherTest, BestAssignmentTable) {
    const int none = -1;
    struct Case {
        const char* name;
        CDWordArray first;
        CDWordArray second;
        std::vector<int> want;
    } cases[] = {
        {"second pairs with the mask it shares two bits with",
         Masks({0b0011, 0b1100}),
         Masks({0b1100}),
         {1}},
        {"empty second list", Masks({1, 2, 3}), Masks({}), {}},
        {"empty first list", Masks({}), Masks({1, 2}), {none, none}},
        // Every leaf scores 0; the last leaf with the most pairs wins.
        {"nothing shared still pairs", Masks({0b01, 0b10}), Masks({0b100, 0b1000}), {0, 1}},
        {"order is kept: crossing pairs are never made",
         Masks({0b01, 0b10}),
         Masks({0b10, 0b01}),
         {none, 0}},
        {"two pairs beat one with the same score", Masks({0b1, 0b1}), Masks({0b1, 0b0}), {0, 1}},
        {"higher score wins over more pairs",
         Masks({0xFF, 0x1, 0x1}),
         Masks({0x1, 0xFF}),
         {none, 0}},
    };
    for (Case& c : cases) {
        CMaskMatcher matcher;
        CDWordArray result;
        // The stale 77 shows that Match clears the output before filling it. Without the clear,
        // every row would start with "77 ".
        result.Add(77);  // emptied first
        ASSERT_EQ(matcher.Match(c.first, c.second, result), 1) << c.name;
        CDWordArray want;
        for (int v : c.want) want.Add(static_cast<DWORD>(v));
        EXPECT_EQ(Show(result), Show(want)) << c.name;
    }
}

// Ten single-bit masks pair each j with j, which shows that ten entries per list is the limit that
// still matches.
TEST(MaskMatcherTest, FullCapacityWorksAndLongerListsAreRefused) {
    CDWordArray ten;
    for (DWORD i = 0; i < 10; ++i) ten.Add(1u << i);
    CMaskMatcher matcher;
    CDWordArray result;
    ASSERT_EQ(matcher.Match(ten, ten, result), 1);
    ASSERT_EQ(result.GetSize(), 10);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(result[j], static_cast<DWORD>(j)) << j;

    CDWordArray eleven = Masks({1});
    eleven.Append(ten);
    CDWordArray untouched = Masks({5});
    // An eleven-entry list on either side returns 0, and the result keeps its old content, "5 ".
    EXPECT_EQ(matcher.Match(eleven, ten, untouched), 0);
    EXPECT_EQ(matcher.Match(ten, eleven, untouched), 0);
    EXPECT_EQ(Show(untouched), "5 ");
}

// The forward direction (1) divides by the count, so four ones give {1, 0, 0, 0}. The inverse
// direction (-1) does not divide, which brings back the four ones.
TEST(DiscreteFourierTransformTest, ForwardAndInverse) {
    double re[4] = {1, 1, 1, 1};
    double im[4] = {0, 0, 0, 0};
    ASSERT_EQ(DiscreteFourierTransform(1, 4, re, im), 1);
    const double wantForward[4] = {1, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(re[k], wantForward[k], 1e-8) << k;
        EXPECT_NEAR(im[k], 0, 1e-8) << k;
    }
    ASSERT_EQ(DiscreteFourierTransform(-1, 4, re, im), 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(re[k], 1, 1e-8) << k;
        EXPECT_NEAR(im[k], 0, 1e-8) << k;
    }
}

TEST(DiscreteFourierTransformTest, RoundTripOfMixedSignal) {
    const double inRe[5] = {3, -1, 4, 1, -5};
    const double inIm[5] = {0, 2, -2, 0.5, 1};
    double re[5], im[5];
    for (int i = 0; i < 5; ++i) re[i] = inRe[i], im[i] = inIm[i];
    ASSERT_EQ(DiscreteFourierTransform(1, 5, re, im), 1);
    // The forward transform's first term is the mean.
    EXPECT_NEAR(re[0], 0.4, 1e-8);
    EXPECT_NEAR(im[0], 0.3, 1e-8);
    ASSERT_EQ(DiscreteFourierTransform(-1, 5, re, im), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(re[i], inRe[i], 1e-7) << i;
        EXPECT_NEAR(im[i], inIm[i], 1e-7) << i;
    }
}

TEST(DiscreteFourierTransformTest, EmptyAndBadArguments) {
    double re[1] = {7};
    double im[1] = {8};
    // A count of zero succeeds and touches nothing, even with null arrays. A negative count or a
    // null array with a positive count returns 0.
    EXPECT_EQ(DiscreteFourierTransform(1, 0, re, im), 1);
    EXPECT_EQ(re[0], 7);
    EXPECT_EQ(im[0], 8);
    EXPECT_EQ(DiscreteFourierTransform(1, 0, nullptr, nullptr), 1);
    EXPECT_EQ(DiscreteFourierTransform(1, -3, re, im), 0);
    EXPECT_EQ(DiscreteFourierTransform(1, 2, nullptr, im), 0);
}

TEST(MeanOfValuesTest, Table) {
    const double values[] = {1, 2, 6};
    EXPECT_DOUBLE_EQ(MeanOfValues(values, 3), 3);
    EXPECT_DOUBLE_EQ(MeanOfValues(values, 1), 1);
    // A count of zero gives 0 and does not divide by zero, with or without a pointer.
    EXPECT_DOUBLE_EQ(MeanOfValues(values, 0), 0);
    EXPECT_DOUBLE_EQ(MeanOfValues(nullptr, 0), 0);
}

// Runs the scope with a temporary folder as the current folder.
class InTempFolder {
  public:
    InTempFolder() {
        char here[4096];
        // If getcwd fails, old_ stays empty and the destructor does not try to change back.
        if (getcwd(here, sizeof here)) old_ = here;
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    }
    ~InTempFolder() {
        // The failure is reported with ADD_FAILURE, since a destructor cannot use ASSERT.
        if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    }
    const pagelark::testkit::TempDir& dir() const { return dir_; }

  private:
    pagelark::testkit::TempDir dir_;
    std::string old_;
};

// The existing file is replaced, not appended to. Each sample is printed with six decimals as a
// real part, a tab and an imaginary part of zero.
TEST(WriteSignalFileTest, WritesBothTablesWithCrLf) {
    InTempFolder folder;
    folder.dir().Write("SignalFile.txt", "old content that must go");
    CUIntArray samples;
    samples.Add(3);
    samples.Add(5);
    ASSERT_EQ(WriteSignalFile(samples), 1);
    // After a successful write, the caller's samples are set to zero.
    EXPECT_EQ(samples[0], 0u);
    EXPECT_EQ(samples[1], 0u);

    const std::string bytes = folder.dir().Read("SignalFile.txt");
    // The Fourier heading is followed only by a blank line before the Inverse heading. The inverse
    // rows come after it and are read as numbers, not compared as bytes.
    const std::string head =
        "Original\r\n3.000000\t0.000000\r\n5.000000\t0.000000\r\n\r\nFourier \r\n\r\n Inverse";
    ASSERT_EQ(bytes.substr(0, head.size()), head) << bytes;

    // After the round trip the values come back up to rounding (a tiny
    // imaginary part may print as -0.000000).
    std::istringstream rest(bytes.substr(head.size()));
    double re = 0, im = 0;
    for (double want : {3.0, 5.0}) {
        ASSERT_TRUE(rest >> re >> im) << bytes;
        EXPECT_NEAR(re, want, 1e-6);
        EXPECT_NEAR(im, 0, 1e-6);
    }
    // The first line ends in CRLF, not in a bare LF.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);  // every LF follows a CR
}

TEST(WriteSignalFileTest, NoSamplesWritesOnlyTheHeaders) {
    InTempFolder folder;
    CUIntArray samples;
    ASSERT_EQ(WriteSignalFile(samples), 1);
    // With no samples, only the three headings and their blank lines are written.
    EXPECT_EQ(folder.dir().Read("SignalFile.txt"), "Original\r\n\r\nFourier \r\n\r\n Inverse");
}

TEST(WriteSignalFileTest, FileThatCannotBeCreatedGivesZero) {
    InTempFolder folder;
    // A folder in the file's place cannot be opened for writing.
    ASSERT_EQ(mkdir("SignalFile.txt", 0700), 0);
    CUIntArray samples;
    samples.Add(9);
    // When the file cannot be opened, the result is 0 and the sample keeps its value 9. This shows
    // the zeroing happens only after the file opens.
    EXPECT_EQ(WriteSignalFile(samples), 0);
    EXPECT_EQ(samples[0], 9u);
}

}  // namespace
