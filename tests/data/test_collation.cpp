/*
 * Checks the sort order of Windows-1252 text under a chosen locale. Two routes must give the same
 * order: comparing two texts directly, and comparing the bytes of their precomputed keys. The
 * locale is state shared by both routes and by the tests, so the fixture sets French before each
 * test.
 */
#include "Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace filbrac::data;

namespace {

class Collation : public ::testing::Test {
protected:
    // One test switches to Swedish; setting French here keeps the result of a test independent of
    // which ran before it.
    void SetUp() override { setCollationLocale("fr_FR"); }
};

// Reduces a comparison result to -1, 0 or 1, since its sign carries the order and its size may
// differ between the two routes.
int sign(int v) { return (v > 0) - (v < 0); }

TEST_F(Collation, FrenchCaseSensitiveStringSort)
{
    // Ascending under fr_FR: accents sort with their letter, accents weigh
    // before case, lower case first, punctuation as characters that come before letters.
    const std::vector<std::string> ordered = {
        "", " ", "-", "a", "A", "a b", "a-b", "ab", "Ab", "Agrumes", "b",
        "e", "E", "\xe9", "\xc9", "\xc9picerie", "Fruits", "fruits2",
        "L\xe9gumes", "Viande", "Z\xe8" "bre", "zz",
    };
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            // The position in the list is the expected rank: "a" at 3 against "A" at 4 gives -1,
            // and a text against itself gives 0.
            const int expected = sign(static_cast<int>(i) - static_cast<int>(j));
            EXPECT_EQ(sign(collateAnsi(ordered[i], ordered[j])), expected)
                << '"' << ordered[i] << "\" vs \"" << ordered[j] << '"';
            const std::string ki = collationKey(ordered[i]);
            const std::string kj = collationKey(ordered[j]);
            EXPECT_EQ(sign(ki.compare(kj)), expected) << ordered[i] << " / " << ordered[j];
        }
}

TEST_F(Collation, CaseAndPunctuationMakeDifferentTexts)
{
    EXPECT_LT(collateAnsi("fruits", "Fruits"), 0);
    EXPECT_NE(collationKey("Fruits"), collationKey("fruits"));
    EXPECT_NE(collateAnsi("a-b", "ab"), 0);
    EXPECT_NE(collateAnsi("Pain & Co", "Pain Co"), 0);
    EXPECT_NE(collateAnsi("a b", "ab"), 0);
    EXPECT_EQ(collateAnsi("Fruits", "Fruits"), 0);
    EXPECT_EQ(collationKey("L\xe9gumes"), collationKey("L\xe9gumes"));
    // A key holds no zero byte, not even as an end mark for the empty text.
    EXPECT_EQ(collationKey("").find('\0'), std::string::npos);
}

TEST_F(Collation, KeysSortLikeTheCollator)
{
    // The two long texts differ only in their 301st character, so a key cut short would make them
    // equal.
    std::vector<std::string> texts = {"Viande", "\xc9picerie", "epices", "Fruits", "fruits",
                                      "Boissons", "boissons", "\x9cufs", "Oeufs", "Z", "\xe0 part",
                                      std::string(300, 'x') + "\xe9", std::string(300, 'x') + "e"};
    auto byCollator = texts;
    std::sort(byCollator.begin(), byCollator.end(),
              [](const std::string& a, const std::string& b) { return collateAnsi(a, b) < 0; });
    auto byKey = texts;
    std::sort(byKey.begin(), byKey.end(), [](const std::string& a, const std::string& b) {
        return collationKey(a) < collationKey(b);
    });
    // std::sort may swap equal elements, so this whole-list comparison relies on no two of the
    // texts being equal in the collation.
    EXPECT_EQ(byKey, byCollator);
    EXPECT_LT(collateAnsi("\xc9picerie", "Fruits"), 0); // with E, not after Z
}

TEST_F(Collation, LocaleCanChange)
{
    // The change must reach comparisons made right after it, and going back must restore the
    // French order, where \xe4 sorts with a.
    setCollationLocale("sv_SE"); // Swedish puts \xe4 after z
    EXPECT_GT(collateAnsi("\xe4", "z"), 0);
    setCollationLocale("fr_FR");
    EXPECT_LT(collateAnsi("\xe4", "z"), 0);
}

} // namespace
