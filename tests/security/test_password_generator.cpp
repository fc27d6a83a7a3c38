// The password generator: the pool each setting builds, and passwords drawn only from it.
#include "security/PasswordGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using S = CPwdGeneratorSettings;

// Fills only the five fields these tests vary and leaves the rest at their defaults. Exclude and
// Include are stored even when the ExcludeChars or IncludeChars bit is off, so a case can check
// that such text is ignored without its bit.
CPwdGeneratorSettings Settings(quint32 attributes, int length, int quantity,
                               const QString& exclude = {}, const QString& include = {}) {
    CPwdGeneratorSettings s;
    s.Attributes = attributes;
    s.Length = length;
    s.Quantity = quantity;
    s.Exclude = exclude;
    s.Include = include;
    return s;
}

TEST(PasswordGenerator, FixedSets) {
    const QString punctuation = CPasswordGenerator::PunctuationSet();
    EXPECT_EQ(punctuation.size(), 32);
    EXPECT_EQ(punctuation, QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"));
    EXPECT_EQ(CPasswordGenerator::AmbiguousSet(), QStringLiteral("0Oo1I|l`'\"/\\"));
}

TEST(PasswordGenerator, PoolOfEachSetting) {
    // Each case gives the expected pool length, and the exact pool when it is not empty. In
    // "numbers only" the ten digits come twice, giving 20, so a pool can repeat characters and its
    // size counts the repeats. The 51 of "include comes after exclude" follows the same pattern:
    // the 26 letters twice make 52, excluding "a" removes both copies to leave 50, and the
    // included "a" is then added back, making 51.
    const struct {
        const char* what;
        CPwdGeneratorSettings settings;
        int poolSize;
        QString pool; // checked when not empty
    } cases[] = {
        {"defaults", S(), 138, {}},
        {"numbers only", Settings(S::Numbers, 5, 1), 20, QStringLiteral("01234567890123456789")},
        {"numbers all excluded", Settings(S::Numbers | S::ExcludeChars, 5, 1, "0123456789"), 0, {}},
        {"include only", Settings(S::IncludeChars, 5, 1, {}, "ab"), 2, QStringLiteral("ab")},
        {"include comes after exclude",
         Settings(S::LowerCase | S::ExcludeChars | S::IncludeChars, 5, 1, "a", "a"),
         51,
         {}},
        {"exclude text ignored without its bit", Settings(S::Numbers, 5, 1, "0123456789"), 20, {}},
        {"nothing", Settings(0, 5, 1), 0, {}},
    };
    for (const auto& c : cases) {
        // Names the failing case in gtest's output, since every case runs the same assertions.
        SCOPED_TRACE(c.what);
        const QString pool = CPasswordGenerator::Pool(c.settings);
        EXPECT_EQ(pool.size(), c.poolSize);
        if (!c.pool.isEmpty()) {
            EXPECT_EQ(pool, c.pool);
        }
    }
    // Excluding "a" while including "a": exactly one "a".
    EXPECT_EQ(CPasswordGenerator::Pool(
                  Settings(S::LowerCase | S::ExcludeChars | S::IncludeChars, 1, 1, "a", "a"))
                  .count(u'a'),
              1);
}

TEST(PasswordGenerator, OutputUsesOnlyTheChosenSetsAndLength) {
    // For each case the pool becomes a set of allowed characters. Generate must then fill the list
    // with exactly Quantity passwords, each of exactly Length characters and all from that set,
    // and return the list's first entry. The case of 4000 characters exercises a length far past
    // the pool size.
    const struct {
        const char* what;
        CPwdGeneratorSettings settings;
    } cases[] = {
        {"defaults", Settings(55, 14, 20)},
        {"upper case", Settings(S::UpperCase, 30, 10)},
        {"numbers without ambiguous", Settings(S::Numbers | S::ExcludeAmbiguous, 64, 10)},
        {"punctuation minus some", Settings(S::Punctuation | S::ExcludeChars, 40, 5, "!#$")},
        {"include only", Settings(S::IncludeChars, 100, 3, {}, "ab")},
        {"long", Settings(S::LowerCase, 4000, 1)},
    };
    CPasswordGenerator generator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pool = CPasswordGenerator::Pool(c.settings);
        // The set drops the repeats a pool may hold; only membership matters here.
        const std::set<QChar> allowed(pool.begin(), pool.end());
        QStringList list;
        const QString first = generator.Generate(c.settings, &list);
        ASSERT_EQ(list.size(), c.settings.Quantity);
        EXPECT_EQ(first, list.first());
        for (const QString& password : list) {
            EXPECT_EQ(password.size(), c.settings.Length);
            for (QChar ch : password)
                EXPECT_TRUE(allowed.count(ch)) << "unexpected " << QString(ch).toStdString();
        }
    }
}

// The list starts with "old" to show that Generate replaces the list's contents rather than
// appending. With every digit excluded the pool is empty, and the call returns an empty string and
// an empty list. Length 0 with quantity 3 still gives three entries, each an empty string.
TEST(PasswordGenerator, EmptyPoolMakesNothingAndZeroLengthMakesEmptyLines) {
    CPasswordGenerator generator;
    QStringList list{QStringLiteral("old")};
    EXPECT_TRUE(
        generator.Generate(Settings(S::Numbers | S::ExcludeChars, 8, 3, "0123456789"), &list)
            .isEmpty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(generator.Generate(Settings(S::LowerCase, 0, 3), &list), QString());
    EXPECT_EQ(list, QStringList({QString(), QString(), QString()}));
}

TEST(PasswordGenerator, EveryCharacterOfThePoolIsReachable) {
    // The character index is the random value itself: a source that counts up walks the pool.
    quint32 next = 0;
    // The injected source takes an exclusive bound and returns a value below it. Counting up from
    // 0, it yields 0, 1, 2, 3 and 4 for a bound of 5, and the expected "vwxyz" is the pool read in
    // that order.
    CPasswordGenerator generator([&next](quint32 bound) { return next++ % bound; });
    const CPwdGeneratorSettings s = Settings(S::IncludeChars, 5, 1, {}, "vwxyz");
    EXPECT_EQ(generator.Generate(s), QStringLiteral("vwxyz"));
    // The system source gives different passwords (a repeat of 20 characters from 138 is
    // practically impossible).
    CPasswordGenerator real;
    // Calling without an injected source uses the system source.
    EXPECT_NE(real.Generate(Settings(55, 20, 1)), real.Generate(Settings(55, 20, 1)));
}

// Which of the sets (given as their characters) holds c; -1 for none.
int SetOf(const QStringList& sets, QChar c) {
    // Returns the first matching set, so a character held by two sets counts for the lower index;
    // -1 means no set holds it, and callers assert against that before indexing.
    for (qsizetype i = 0; i < sets.size(); ++i)
        if (sets[i].contains(c))
            return int(i);
    return -1;
}

TEST(PasswordGenerator, EveryChosenSetAppearsInEveryPassword) {
    // Bit b of the loop counter picks bits[b]. For example, combination 5 (binary 0101) gives
    // LowerCase | Numbers, and the counter's range of 1 to 15 covers every non-empty choice of the
    // four classes.
    const quint32 bits[] = {S::LowerCase, S::UpperCase, S::Numbers, S::Punctuation};
    CPasswordGenerator generator;
    for (quint32 combination = 1; combination < 16; ++combination) {
        quint32 attributes = 0;
        for (int b = 0; b < 4; ++b)
            if (combination & (1u << b))
                attributes |= bits[b];
        for (quint32 extra : {0u, quint32(S::ExcludeAmbiguous)}) {
            const CPwdGeneratorSettings probe = Settings(attributes | extra, 1, 1);
            const QStringList sets = CPasswordGenerator::Sets(probe);
            // Joined in order, the sets must equal the pool exactly, so every pool character
            // belongs to some set and SetOf never returns -1 for a generated one.
            ASSERT_EQ(sets.join(QString()), CPasswordGenerator::Pool(probe));
            // A length equal to the number of sets is the tightest case: each position must come
            // from a different set. The lengths one above that, 6 and 14, check that the rule
            // still holds when positions are free.
            for (int length : {int(sets.size()), int(sets.size()) + 1, 6, 14}) {
                SCOPED_TRACE(testing::Message()
                             << "attributes " << (attributes | extra) << ", length " << length);
                QStringList list;
                generator.Generate(Settings(attributes | extra, length, 400), &list);
                ASSERT_EQ(list.size(), 400);
                int missing = 0;
                for (const QString& password : list) {
                    ASSERT_EQ(password.size(), length);
                    std::vector<bool> seen(std::size_t(sets.size()), false);
                    for (QChar c : password) {
                        const int set = SetOf(sets, c);
                        ASSERT_GE(set, 0);
                        seen[std::size_t(set)] = true;
                    }
                    // Counts the passwords that lack at least one set, so a single failure over
                    // the 400 draws is enough to fail the test.
                    missing += int(std::count(seen.begin(), seen.end(), false) > 0);
                }
                EXPECT_EQ(missing, 0);
            }
        }
    }
    // The include text is a set of its own; a set emptied by the exclusions is not asked for.
    const CPwdGeneratorSettings s =
        Settings(S::Numbers | S::LowerCase | S::ExcludeChars | S::IncludeChars, 3, 300,
                 QStringLiteral("0123456789"), QStringLiteral("#"));
    // With all ten digits excluded, the digit set is empty and is dropped, which leaves the lower
    // case set and the include set "#". Every password of length 3 must then contain "#".
    EXPECT_EQ(CPasswordGenerator::Sets(s).size(), 2);
    QStringList list;
    generator.Generate(s, &list);
    for (const QString& password : list)
        EXPECT_TRUE(password.contains(u'#')) << password.toStdString();
}

TEST(PasswordGenerator, EverySetIsEquallyLikelyAtEveryPosition) {
    // The characters of each set are counted by position over many passwords; a set that
    // kept a favoured place (the drawn-per-set characters first, say) fails this loose
    // chi-square bound, which a fair order exceeds about once in a million runs.
    CPasswordGenerator generator;
    for (int length : {4, 5, 8}) {
        const CPwdGeneratorSettings s =
            Settings(S::LowerCase | S::UpperCase | S::Numbers | S::Punctuation, length, 9000);
        const QStringList sets = CPasswordGenerator::Sets(s);
        // Rows are sets and columns are positions; each round adds 9000 passwords, for 27000 per
        // length.
        std::vector<std::vector<double>> counts(std::size_t(sets.size()),
                                                std::vector<double>(std::size_t(length), 0));
        for (int round = 0; round < 3; ++round) {
            QStringList list;
            generator.Generate(s, &list);
            for (const QString& password : list)
                for (int p = 0; p < length; ++p)
                    counts[std::size_t(SetOf(sets, password[p]))][std::size_t(p)] += 1;
        }
        // A chi-square of k degrees of freedom has mean k and standard deviation sqrt(2k), so the
        // bound sits ten deviations above the mean. For length 8 that is 7 + 10 * sqrt(14), about
        // 44.4.
        const double freedom = length - 1;
        const double bound = freedom + 10 * std::sqrt(2 * freedom);
        for (std::size_t set = 0; set < counts.size(); ++set) {
            double total = 0;
            for (double c : counts[set])
                total += c;
            // A fair order puts each set at every position equally often, so the expected count
            // per position is the set's total divided by the length.
            const double expected = total / length;
            double chiSquare = 0;
            for (double c : counts[set])
                chiSquare += (c - expected) * (c - expected) / expected;
            EXPECT_LT(chiSquare, bound) << "set " << set << ", length " << length;
        }
    }
}

} // namespace
