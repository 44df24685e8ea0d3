// A small class for the Java bridge's tests: public fields of several
// types, a chain of objects for dotted paths, overloads that the passes
// tell apart, arrays both ways and a method that throws.
public class KovaProbe {
    public static double RATE = 1.5;
    public int count;
    public String label = "probe";
    public Integer boxed = 7;
    public KovaProbe child;
    public KovaProbe empty;

    public KovaProbe() {}

    public KovaProbe(int count, String label) {
        this.count = count;
        this.label = label;
    }

    public static KovaProbe chain() {
        KovaProbe top = new KovaProbe(1, "top");
        top.child = new KovaProbe(2, "child");
        return top;
    }

    public KovaProbe self() { return this; }

    public static long takesLong(long v) { return v; }
    public static int takesInt(int v) { return v; }
    public static byte takesByte(byte v) { return v; }
    public static float takesFloat(float v) { return v; }
    public static Integer next(Integer v) { return v + 1; }

    public static String which(short v) { return "short"; }
    public static String which(int v) { return "int"; }
    public static String which(float v) { return "float"; }
    public static String which(double v) { return "double"; }

    public static String reversed(char a, char b, char c) { return "" + c + b + a; }
    public static String text(String s) { return "<" + s + ">"; }
    public static int sum(int[] v) {
        int s = 0;
        for (int x : v) s += x;
        return s;
    }
    public static String kind(Object[] v) { return "objects"; }
    public static String kind(int[][] v) { return "matrix"; }
    public static String kind(int[] v) { return "ints"; }
    public static int countTrue(boolean[] v) {
        int n = 0;
        for (boolean b : v) n += b ? 1 : 0;
        return n;
    }
    public static String join(String[] v) { return String.join(",", v); }
    public static int trace(int[][] m) { return m[0][0] + m[1][1]; }
    public static String named(KovaProbe p) { return p == null ? "null" : p.label; }

    public static double[] doubles() { return new double[] {1.5, Double.NaN}; }
    public static int[] noInts() { return new int[0]; }
    public static String[] noStrings() { return new String[0]; }
    public static String[] names() { return new String[] {"a", null}; }
    public static int[][] matrix() { return new int[][] {{1, 2}, {3, 4}}; }
    public static boolean[] flags() { return new boolean[] {true, false, true}; }
    public static char letter() { return 'x'; }
    public static Object nothing() { return null; }
    public static Integer[] boxes() { return new Integer[] {1, 2}; }
    public static void fail() { throw new IllegalStateException("boom"); }
}
