/*
 * Checks the two-way lookups between logger codes and model texts: analog range codes 1 to 8
 * against their millivolt texts, and digital input types against their type letter and the
 * catalogue's lower-case word. Each table case is looked up in both directions, and inputs just
 * outside the table must find nothing.
 */
#include "fieldcodes.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(FieldCodesTest, AnalogRangesBothWays) {
    const struct {
        int code;
        const char* range;
    } kCases[] = {{1, "2500"}, {2, "1250"}, {3, "625"}, {4, "312"},
                  {5, "156"},  {6, "78"},   {7, "39"},  {8, "19"}};
    // Code to text and text back to code must agree for every pair, so the mapping stays
    // one-to-one over codes 1 to 8.
    for (const auto& c : kCases) {
        EXPECT_EQ(AnalogRangeOfCode(c.code), QString(c.range)) << c.code;
        EXPECT_EQ(AnalogRangeCode(QString(c.range)), c.code) << c.range;
    }
    // Neither a code outside 1-8 nor a text spelled otherwise is a range.
    for (const int code : {0, -1, 9, 625})
        EXPECT_FALSE(AnalogRangeOfCode(code).has_value()) << code;
    // Text matching is exact: a leading space, zero padding or a unit suffix all fail.
    for (const char* text : {"", "635", "2500mV", " 625", "0625"})
        EXPECT_FALSE(AnalogRangeCode(QString(text)).has_value()) << text;
}

TEST(FieldCodesTest, DigitalTypesByTypeLetterAndCatalogueWord) {
    const struct {
        const char* type;
        char letter;
        const char* word;
    } kCases[] = {{"FREQ", 'F', "freq"}, {"COUNT", 'C', "count"}, {"TIME", 'T', "time"}};
    for (const auto& c : kCases) {
        const DigitalTypeCode* byType = DigitalTypeOf(QString(c.type));
        ASSERT_NE(byType, nullptr) << c.type;
        EXPECT_EQ(byType->letter, c.letter);
        // The letter and word lookups must return the very entry the type lookup found, so all
        // three search one table.
        EXPECT_EQ(DigitalTypeOfLetter(QLatin1Char(c.letter)), byType);
        EXPECT_EQ(DigitalTypeOfFileWord(QString(c.word)), byType);
    }
    // The model's words and the catalogue's are not each other's.
    EXPECT_EQ(DigitalTypeOf(u"freq"), nullptr);
    EXPECT_EQ(DigitalTypeOfFileWord(u"FREQ"), nullptr);
    EXPECT_EQ(DigitalTypeOf(u""), nullptr);
    for (const char letter : {'M', 'P', 'O', 'A', 'f'})
        EXPECT_EQ(DigitalTypeOfLetter(QLatin1Char(letter)), nullptr) << letter;
}

} // namespace
} // namespace corvina
