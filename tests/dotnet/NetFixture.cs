// Managed values for the .NET bridge's tests: results of every kind the
// bridge converts, a description of whatever argument it passes, members
// with by-reference parameters and a member that throws.
using System;
using System.Text;

namespace KovaTest {

public class Point {
    public int X;
    public int Y;
    public double Norm() { return Math.Sqrt(X * X + Y * Y); }
}

public static class Fixture {
    public static char[] Letters() { return "abc".ToCharArray(); }
    public static double[] WithNaN() { return new double[] { 1.5, double.NaN, 3 }; }
    public static float[] SinglesWithNaN() { return new float[] { float.NaN, 2 }; }
    public static double[,] Grid() { return new double[,] { { 0.5, 1 }, { 2, 3 } }; }
    public static long[] Longs() { return new long[] { 1, 1L << 40 }; }
    public static DayOfWeek[] Days() { return new DayOfWeek[] { DayOfWeek.Monday, DayOfWeek.Friday }; }
    public static char[,] Letters2() { return new char[,] { { 'a', 'b' }, { 'c', 'd' } }; }
    public static float SingleNaN() { return float.NaN; }
    public static long Big() { return 9007199254740993L; }
    public static int[,] Matrix() { return new int[,] { { 1, 2, 3 }, { 4, 5, 6 } }; }
    public static bool[] Flags() { return new bool[] { true, false, true }; }
    public static byte[] Bytes() { return new byte[] { 0, 255 }; }
    public static uint LargeUnsigned() { return 4000000000u; }
    public static decimal Money() { return 2.5m; }
    public static DayOfWeek Day() { return DayOfWeek.Friday; }
    public static Array OneBased() { return Array.CreateInstance(typeof(int), new int[] { 2 }, new int[] { 1 }); }
    public static object Nothing() { return null; }
    public static object Missing() { return DBNull.Value; }
    public static string[] Words() { return new string[] { "ab", "c" }; }
    public static object[] Mixed() { return new object[] { 1, "x", null }; }
    public static int[] Empty() { return new int[0]; }
    public static string Long(int n) { return new string('x', n); }

    // The argument's type and value: Type:value, arrays as their type and
    // their elements in braces.
    public static string Describe(object o) {
        if (o == null) return "null";
        Array a = o as Array;
        if (a == null) return o.GetType().Name + ":" + o;
        StringBuilder text = new StringBuilder(a.GetType().Name).Append('{');
        bool first = true;
        foreach (object item in a) {
            if (!first) text.Append(',');
            text.Append(Describe(item));
            first = false;
        }
        return text.Append('}').ToString();
    }

    public static void Swap(ref int a, ref int b) {
        int t = a;
        a = b;
        b = t;
    }

    public static void Fail() { throw new InvalidOperationException("first line\nsecond line"); }
}

}
