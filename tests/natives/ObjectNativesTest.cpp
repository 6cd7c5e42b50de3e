/*
 * Tests the object, array and JSON natives by calling them through the NativeTest harness, which
 * passes the two bridge tokens and the native's name before the script's arguments, as the bridge
 * does. Table-style tests go through expectCases, which builds a fresh Harness for each case and
 * compares results by kind and value. Other tests keep one Harness to check that the changing
 * natives work on the caller's own object or array. They also check that cyclic, very deep or very
 * costly values give a fallback or a "cancelled" error instead of running without end.
 */
#include <cmath>
#include <random>

#include "natives/ObjectNatives.h"
#include "tests/natives/NativeTestSupport.h"

using namespace NativeTest;

namespace
{
    // JUCE's one-line JSON puts a space after each colon and comma, e.g. {"a": 1, "b": 5}, so it
    // can be told apart from the natives' compact output and shows the stored structure
    // independently of them.
    juce::String json (const V& v)    { return juce::JSON::toString (v, true); }
}

TEST (ObjectNatives, JsonTextBothWays)
{
    expectCases ({
        { "stringToObject", {}, no },
        { "stringToObject", { "" }, V() },
        { "stringToObject", { "{bad" }, V() },
        { "stringToObject", { "[1,2]" }, array ({ 1, 2 }) },
        { "stringToObject", { "null" }, V() },
        { "stringToObject", { "\"x\"" }, text ("x") },
        { "objectToString", {}, no },
        { "objectToString", { object ({ { "a", 1 }, { "b", "x y" } }), true }, text ("{\"a\":1,\"b\":\"x y\"}") },
        { "objectToString", { object ({ { "a", 1 }, { "b", array ({ 1, 2 }) }, { "c", "x y" } }), true },
          text ("{\"a\":1,\"b\":[1,2],\"c\":\"x y\"}") },
        { "objectToString", { object ({ { "q", "say \"hi there\" now" } }), true }, text ("{\"q\":\"say \\\"hi there\\\" now\"}") },
        { "objectToString", { object ({ { "d", 3.0 } }), true }, text ("{\"d\":3.0}") },
        { "objectToString", { object ({ { "u", text ("\xc3\xa9") } }), true }, text ("{\"u\":\"\\u00e9\"}") },
        { "objectToString", { array ({ 1, 2 }) }, text ("[\r\n  1,\r\n  2\r\n]") },
    });
}

// JUCE's JSON reader adds up digits in fixed-size integers; numbers too long
// for them are read as the doubles they stand for.
TEST (ObjectNatives, HugeNumbersInJsonAreReadAsDoubles)
{
    Harness h;
    // 99999999999999999999 overflows int64 and reads as 1e20; the huge exponents give infinity and
    // 0; int64's maximum stays an int64; 12.5e0000000000001 reads as 125 despite the padded
    // exponent.
    auto parsed = h.call ("stringToObject", { "[99999999999999999999, -9223372036854775808, 1e99999999999, 5e-99999999999, 9223372036854775807, 12.5e0000000000001]" });
    auto* a = parsed.getArray();
    ASSERT_NE (a, nullptr);
    ASSERT_EQ (a->size(), 6);
    EXPECT_DOUBLE_EQ ((double) a->getReference (0), 1.0e20);
    EXPECT_DOUBLE_EQ ((double) a->getReference (1), -9223372036854775808.0);
    EXPECT_TRUE (std::isinf ((double) a->getReference (2)));
    EXPECT_EQ ((double) a->getReference (3), 0.0);
    EXPECT_TRUE (a->getReference (4).isInt64());
    EXPECT_EQ ((juce::int64) a->getReference (4), std::numeric_limits<juce::int64>::max());
    EXPECT_DOUBLE_EQ ((double) a->getReference (5), 125.0);

    // Digits inside texts are left alone.
    EXPECT_EQ (h.call ("stringToObject", { "\"99999999999999999999999\"" }).toString(), "99999999999999999999999");
}

TEST (ObjectNatives, CyclicAndDeeplyNestedValuesAreRefused)
{
    Harness h;

    auto cyclic = object ({ { "a", 1 } });
    // The object holds itself under "self", and the array below holds itself as its second
    // element; both are cycles the writer and merger must spot.
    cyclic.getDynamicObject()->setProperty ("self", cyclic);
    auto ring = array ({ 1 });
    ring.getArray()->add (ring);

    EXPECT_EQ (describe (h.call ("objectToString", { cyclic, true })), describe (no));
    EXPECT_EQ (describe (h.call ("objectToString", { ring })), describe (no));
    EXPECT_EQ (describe (h.call ("mergeObject", { cyclic, object ({}) })), describe (no));
    EXPECT_EQ (describe (h.call ("mergeObject", { object ({}), cyclic })), describe (no));

    // Two distinct cycles of the same shape: comparing them must not recurse for ever.
    auto otherRing = array ({ 1 });
    otherRing.getArray()->add (otherRing);
    // Each ring equals the other only by walking in without end, so the bounded comparison gives
    // -1, while the very same ring is found at index 0.
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ ring }), otherRing })), describe (V (-1)));
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ ring }), ring })), describe (V (0)));

    // A shared (not cyclic) part is fine.
    auto shared = array ({ 1 });
    // The same inner array appears twice but never contains itself, so it is written out twice as
    // [1].
    EXPECT_EQ (h.call ("objectToString", { array ({ shared, shared }), true }).toString(), "[[1],[1]]");

    // Nesting far deeper than the writer, reader and cloner can recurse.
    V deep = array ({});
    // 100000 levels of [[...]], far past ObjectNatives::maxNesting; the text below opens 200000
    // brackets.
    for (int i = 0; i < 100000; ++i)
        deep = array ({ deep });

    EXPECT_EQ (describe (h.call ("objectToString", { deep })), describe (no));
    EXPECT_EQ (describe (h.call ("mergeObject", { object ({ { "d", deep } }), object ({}) })), describe (no));

    const auto deepText = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);
    EXPECT_EQ (describe (h.call ("stringToObject", { deepText })), describe (V()));

    // Within the limit everything works.
    V nested = 7;
    // Starting from the leaf 7, the loop adds maxNesting - 1 arrays: with a limit of 3 it builds
    // [[7]], three levels counting the leaf, exactly at the limit.
    for (int i = 1; i < ObjectNatives::maxNesting; ++i)
        nested = array ({ nested });

    const auto written = h.call ("objectToString", { nested, true }).toString();
    EXPECT_TRUE (written.startsWith ("[[[") && written.contains ("7"));
    // Writing and reading back at the limit must give the same structure.
    EXPECT_EQ (json (h.call ("stringToObject", { written })), json (nested));

    // Unwind the test's own deep value without deep recursion.
    while (auto* a = deep.getArray())
    {
        // The innermost array is empty, which ends the unwinding.
        if (a->isEmpty())
            break;

        // The inner value is held before clearing, so the clear releases one level only; letting
        // the whole chain go at once would free 100000 nested arrays recursively.
        V inner = a->getReference (0);
        a->clear();
        deep = inner;
    }

    // The self references keep these reference counts above zero, so the cycles are broken before
    // the values go out of scope.
    cyclic.getDynamicObject()->removeProperty ("self");
    ring.getArray()->clear();
    otherRing.getArray()->clear();
}

// Arrays whose halves are shared (x = [x, x] forty times over) are small in
// memory and a trillion pairs of elements long to compare. The natives compare
// as the engine's == does, every comparison of one call within the one budget
// of pairs an == has, and a stop (Cancel, quitting, a form call's time limit)
// ends the comparison and the script.
TEST (ObjectNatives, ComparisonsOfSharedArraysStayWithinOneBudgetPerCall)
{
    // levels of [x, x] over [leaf]: 2^levels leaves, a walk of 2^(levels + 1) pairs.
    auto shared = [] (int levels, V leaf)
    {
        V x = array ({ leaf });
        // Each level wraps two references to the same array, so memory grows by one array per
        // level while the element count doubles: 40 levels give 2^40 leaves.
        for (int i = 0; i < levels; ++i)
            x = array ({ x, x });
        return x;
    };

    Harness h;
    const auto a = shared (40, 1), b = shared (40, 1);

    // Two separate 40-level copies cannot be compared within the budget and count as unequal; with
    // 7 last, the search from the end finds 7 at index 1 before ever reaching a.
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ a }), b })), describe (V (-1)));
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ a, 7 }), 7 })), describe (V (1)));
    // Eight levels take about 2^9 = 512 pairs, well within the budget, so the equal copy is found.
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ shared (8, 1), 7 }), shared (8, 1) })), describe (V (0)));

    auto o = object ({ { "k", a } });
    // The over-budget comparison counts as a change, so b is stored and the call gives true.
    EXPECT_EQ (describe (h.call ("setObjectValue", { o, "k", b })), describe (yes));
    EXPECT_EQ (o["k"].getArray(), b.getArray());

    auto renamed = object ({ { "k", a }, { "m", b } });
    // Renaming position 1 ("m") to the existing key "k" leaves "k" holding m's value.
    h.call ("setObjectKey", { renamed, 1, "k" });
    EXPECT_EQ (renamed["k"].getArray(), b.getArray());

    // One budget for the whole search: an equal copy of sought takes about
    // 6,300,000 pairs to compare, a copy whose last half differs at its leaf
    // about 3,100,000. Behind two of those, the equal copy is past the budget
    // and compares unequal.
    const auto sought = shared (21, 1);
    const auto nearly = array ({ shared (20, 1), shared (20, 2) });
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ shared (21, 1) }), sought })), describe (V (0)));
    // Searching from the end, the two nearly copies cost about 2 × 3,100,000 pairs first, which
    // leaves too few for the 6,300,000 the equal copy needs, so the result is -1.
    EXPECT_EQ (describe (h.call ("lastindexofArray", { array ({ shared (21, 1), nearly, nearly }), sought })), describe (V (-1)));

    // A stop ends the walk and the script.
    int asked = 0;
    // The count is never reset: the first stopped call uses up the first two answers, and every
    // later call is told to stop at its first check.
    h.helpers.shouldExit = [&asked] { return ++asked > 2; };
    EXPECT_EQ (h.errorOf ("lastindexofArray", { array ({ a }), b }), "cancelled");
    EXPECT_EQ (h.errorOf ("setObjectValue", { o, 0, a }), "cancelled");
    EXPECT_EQ (o["k"].getArray(), b.getArray()) << "a stopped comparison changes nothing";
    // Position 0 is "k" and no "m" exists, so no values are compared, no stop is checked and the
    // rename succeeds with no error.
    EXPECT_EQ (h.errorOf ("setObjectKey", { renamed, 0, "m" }), "");   // nothing to compare
    renamed.getDynamicObject()->setProperty ("k", a);
    // Now "m" and "k" both exist, so renaming "m" onto "k" compares their values and hits the
    // stop.
    EXPECT_EQ (h.errorOf ("setObjectKey", { renamed, 0, "k" }), "cancelled");
    EXPECT_TRUE (renamed.getDynamicObject()->hasProperty ("m")) << "a stopped rename changes nothing";
    EXPECT_EQ (renamed["k"].getArray(), a.getArray());
}

TEST (ObjectNatives, PropertiesByPosition)
{
    // A factory, so each case gets its own object; the changing natives would otherwise alter an
    // object shared between cases.
    const auto ab = [] { return object ({ { "a", 1 }, { "b", 2 } }); };

    // Key lookup is case-sensitive; positions outside the object give false; setObjectKey moves
    // the renamed entry to the end, or onto an existing key's place. setObjectValue gives false
    // when the new value equals the old, but the text "1" over the number 1 counts as a change.
    expectCases ({
        { "removeProperty", { object ({ { "a", 1 } }), "z" }, object ({ { "a", 1 } }) },
        { "removeProperty", { object ({ { "a", 1 }, { "b", 2 } }), "a" }, object ({ { "b", 2 } }) },
        { "removeProperty", { array ({ 1 }), "a" }, no },
        { "GetObjectKeyIndex", { ab(), "b" }, 1 },
        { "GetObjectKeyIndex", { ab(), "B" }, -1 },
        { "GetObjectKeyIndex", { "text", "B" }, no },
        { "getObjectKey", { object ({ { "a", 1 } }), 0 }, text ("a") },
        { "getObjectKey", { object ({ { "a", 1 } }), 1 }, no },
        { "getObjectKey", { object ({ { "a", 1 } }), -1 }, no },
        { "getObjectValue", { ab(), 1 }, 2 },
        { "getObjectValue", { ab(), 2 }, no },
        { "setObjectKey", { ab(), 0, "c" }, object ({ { "b", 2 }, { "c", 1 } }) },
        { "setObjectKey", { ab(), 0, "b" }, object ({ { "b", 1 } }) },
        { "setObjectKey", { ab(), 5, "b" }, no },
        { "setObjectValue", { object ({ { "a", 1 } }), 0, 1 }, no },
        { "setObjectValue", { object ({ { "a", 1 } }), 0, 2 }, true },
        { "setObjectValue", { object ({ { "a", 1 } }), 0, "1" }, true },
        { "setObjectValue", { object ({ { "a", 1 } }), 3, 2 }, no },
        { "getObjectSize", { ab() }, 2 },
        { "getObjectSize", { array ({ 1, 2 }) }, no },
    });

    // The changing natives work on the script's own object.
    Harness h;
    auto o = ab();
    EXPECT_TRUE ((bool) h.call ("setObjectValue", { o, 1, 5 }));
    EXPECT_EQ (json (o), "{\"a\": 1, \"b\": 5}");
    // With no value given, the property is set to void rather than removed.
    EXPECT_TRUE ((bool) h.call ("setObjectValue", { o, 0 }));
    EXPECT_TRUE (o.getDynamicObject()->getProperty ("a").isVoid());
    EXPECT_EQ (h.call ("removeProperty", { o, "b" }).getDynamicObject(), o.getDynamicObject());
}

TEST (ObjectNatives, MergeKeepsBothArgumentsAsTheyWere)
{
    Harness h;
    auto first = object ({ { "a", 1 } });
    auto inner = array ({ 9 });
    auto second = object ({ { "a", 2 }, { "b", 3 }, { "c", inner } });

    // Keys already in the first object keep their values ("a" stays 1); the second only adds keys.
    const auto merged = h.call ("mergeObject", { first, second });
    EXPECT_EQ (json (merged), "{\"a\": 1, \"b\": 3, \"c\": [9]}");
    EXPECT_EQ (json (first), "{\"a\": 1}");
    EXPECT_EQ (json (second), "{\"a\": 2, \"b\": 3, \"c\": [9]}");

    // The merged "c" is a copy, so growing it leaves the second object's array at one element.
    merged.getDynamicObject()->getProperty ("c").getArray()->add (10);
    EXPECT_EQ (inner.getArray()->size(), 1);

    EXPECT_EQ (describe (h.call ("mergeObject", { first, array ({}) })), describe (no));
}

TEST (ObjectNatives, ToFixedPassesThroughSinglePrecision)
{
    // Values go through single precision: 0.1 as a float is about 0.10000000149, which to ten
    // places reads 0.1000000015. "2.5" with 0 places gives "2.5" and "1234567.8" gives
    // "1.23457e+06".
    expectCases ({
        { "toFixed", { "3.14159", 2 }, text ("3.14") },
        { "toFixed", { "2.5", 0 }, text ("2.5") },
        { "toFixed", { "1234567.8", 0 }, text ("1.23457e+06") },
        { "toFixed", { "0.1", 10 }, text ("0.1000000015") },
        { "toFixed", { "abc", 2 }, text ("0.00") },
        { "toFixed", { "1e999999999999", 2 }, text ("inf") },
        { "toFixed", { "3", undefined() }, text ("3") },
    });

    // Wide numbers keep every digit (JUCE's own conversion cuts them at 48 characters).
    Harness h;
    const auto wide = h.call ("toFixed", { "3e38", 20 }).toString();
    EXPECT_TRUE (wide.endsWith (".00000000000000000000")) << wide;
    // 3e38 as a float has a 39-digit integer part, well past the 48-character cut once twenty
    // decimals are added.
    EXPECT_EQ (wide.upToFirstOccurrenceOf (".", false, false).length(), 39);
}

TEST (ObjectNatives, ArraysInPlace)
{
    // Without an end, or with undefined, copywithinArray copies one element ([4, 2, 3, 4, 5]); a
    // copy running past the end is cut to fit ([1, 2, 1]). A fill start of -4 lands on the first
    // element. A negative or undefined lastindexofArray start searches the whole array; the text
    // "1" matches the number 1; arrays match by content. Sorting puts "C" before "a" and orders
    // numbers by value.
    expectCases ({
        { "concatArray", { array ({ 1 }), array ({ 2, 3 }) }, array ({ 1, 2, 3 }) },
        { "concatArray", { array ({ 1 }), "x" }, array ({ 1 }) },
        { "concatArray", { "x", array ({ 1 }) }, text ("x") },
        { "copywithinArray", { array ({ 1, 2, 3, 4, 5 }), 0, 3 }, array ({ 4, 2, 3, 4, 5 }) },
        { "copywithinArray", { array ({ 1, 2, 3, 4, 5 }), 0, 3, undefined() }, array ({ 4, 2, 3, 4, 5 }) },
        { "copywithinArray", { array ({ 1, 2, 3, 4, 5 }), 0, 3, 5 }, array ({ 4, 5, 3, 4, 5 }) },
        { "copywithinArray", { array ({ 1, 2, 3, 4, 5 }), 0, 2, 2 }, array ({ 1, 2, 3, 4, 5 }) },
        { "copywithinArray", { array ({ 1, 2, 3, 4, 5 }), 1, 0, 3 }, array ({ 1, 1, 2, 3, 5 }) },
        // Never outside the array.
        { "copywithinArray", { array ({ 1, 2, 3 }), 2, 0, 3 }, array ({ 1, 2, 1 }) },
        { "copywithinArray", { array ({ 1, 2, 3 }), -1, 0, 3 }, array ({ 1, 2, 3 }) },
        { "copywithinArray", { array ({ 1, 2, 3 }), 0, -5, 99 }, array ({ 1, 2, 3 }) },
        { "copywithinArray", { array ({ 1, 2, 3 }), 9, 0, 3 }, array ({ 1, 2, 3 }) },
        { "fillArray", { array ({ 1, 2, 3 }), 0 }, array ({ 0, 0, 0 }) },
        { "fillArray", { array ({ 1, 2, 3 }), 9, 1, 99 }, array ({ 1, 9, 9 }) },
        { "fillArray", { array ({ 1, 2, 3 }), 9, -4, 1 }, array ({ 9, 2, 3 }) },
        { "lastindexofArray", { array ({ 1 }) }, -1 },
        { "lastindexofArray", { array ({ 1, 2, 1 }), 1 }, 2 },
        { "lastindexofArray", { array ({ 1, 2, 1 }), 1, 1 }, 0 },
        { "lastindexofArray", { array ({ 1, 2, 1 }), 1, -5 }, 2 },
        { "lastindexofArray", { array ({ 1, 2, 1 }), 1, undefined() }, 2 },
        { "lastindexofArray", { array ({ 1 }), "1" }, 0 },
        { "lastindexofArray", { array ({ array ({ 1, 2 }) }), array ({ 1, 2 }) }, 0 },
        { "lastindexofArray", { "text", "t" }, -1 },
        { "lastindexofArray", { array ({}), 1 }, -1 },
        { "reverseArray", { array ({ 1, 2, 3 }) }, array ({ 3, 2, 1 }) },
        { "sortArray", { array ({ "b", "a", "C" }) }, array ({ "C", "a", "b" }) },
        { "sortArray", { array ({ 10, 9, 1.5 }) }, array ({ 1.5, 9, 10 }) },
    });

    Harness h;
    auto a = array ({ 1, 2 });
    // Concatenating an array with itself doubles it once and returns the same array.
    EXPECT_EQ (h.call ("concatArray", { a, a }).getArray(), a.getArray());
    EXPECT_EQ (json (a), "[1, 2, 1, 2]");

    auto r = array ({ 1, 2, 3 });
    const auto reversed = h.call ("reverseArray", { r });
    EXPECT_NE (reversed.getArray(), r.getArray());
    EXPECT_EQ (json (r), "[1, 2, 3]");

    auto s = array ({ "b", "a" });
    const auto sorted = h.call ("sortArray", { s });
    // The sort gives a distinct array, yet the line below shows s itself was also put in order.
    EXPECT_NE (sorted.getArray(), s.getArray());
    EXPECT_EQ (json (s), "[\"a\", \"b\"]");
}

// NaN and mixed kinds give no consistent order under JUCE's less-than; the
// sort must still end, stay inside the array and keep every element.
TEST (ObjectNatives, SortWithNaNAndMixedKindsStaysInsideTheArray)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Harness h;

    auto numbers = array ({ 3, nan, 1, nan, 2.5, -1 });
    const auto sorted = h.call ("sortArray", { numbers });
    auto* s = sorted.getArray();
    ASSERT_NE (s, nullptr);
    ASSERT_EQ (s->size(), 6);
    // The four numbers come first in order and both NaNs end up last.
    EXPECT_EQ ((double) s->getReference (0), -1.0);
    EXPECT_EQ ((double) s->getReference (1), 1.0);
    EXPECT_EQ ((double) s->getReference (2), 2.5);
    EXPECT_EQ ((double) s->getReference (3), 3.0);
    EXPECT_TRUE (std::isnan ((double) s->getReference (4)));
    EXPECT_TRUE (std::isnan ((double) s->getReference (5)));

    // A fixed seed makes the 5000 mixed elements the same on every run.
    std::mt19937 random (7);
    juce::Array<juce::var> mixed;

    for (int i = 0; i < 5000; ++i)
    {
        switch (random() % 6)
        {
            case 0:  mixed.add (nan); break;
            case 1:  mixed.add ((int) (random() % 100)); break;
            case 2:  mixed.add (juce::String ((int) (random() % 100))); break;
            case 3:  mixed.add (juce::String::charToString ((juce::juce_wchar) ('a' + random() % 26))); break;
            case 4:  mixed.add (object ({})); break;
            default: mixed.add (juce::var::undefined()); break;
        }
    }

    const auto result = h.call ("sortArray", { mixed });
    ASSERT_NE (result.getArray(), nullptr);
    // Only the length is checked: with no consistent order, the sort must end and keep every
    // element.
    EXPECT_EQ (result.getArray()->size(), 5000);
}
