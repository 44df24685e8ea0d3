// The managed half of the .NET bridge: one NetBridge object per task finds
// classes and members by name, chooses among overloads, converts arguments
// to the parameter types, keeps the task's settings ("using" namespaces, the
// by-reference flag and the argument array of the last call), queues events
// and remembers the last exception.  The static class Values answers the
// native half's questions about a value while it converts results to arrays.
//
// Failures are thrown as exceptions whose Message is what the user reads; an
// exception raised by the called member itself is rethrown as it stands, not
// wrapped in the reflection layer's TargetInvocationException.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.ExceptionServices;
using System.Text;

namespace NetBridge {

public class NetBridge {
    List<string> usingList = new List<string>();
    bool byRef;
    object[] argArray;
    Queue<BridgeEvent> events = new Queue<BridgeEvent>();
    BridgeEvent latest;
    Exception lastException;

    // The bridge made last receives the events that managed code posts.
    static NetBridge current;

    public NetBridge() { current = this; }

    // ---- classes and instances --------------------------------------------

    public object CreateNamedInstance(string name, object[] args) {
        return CreateInstanceFromType(FindNamedClass(name), args);
    }

    public object CreateInstanceFromType(Type type, object[] args) {
        if (args == null) args = new object[0];
        ConstructorInfo[] ctors = type.GetConstructors();
        if (args.Length == 0 && type.IsValueType) return Activator.CreateInstance(type);
        ConstructorInfo ctor = (ConstructorInfo)Overloads.Choose(ctors, args);
        if (ctor == null)
            throw new MissingMethodException("No constructor of " + type.FullName + " takes " + Overloads.Describe(args));
        object[] callArgs = Overloads.Convert(ctor.GetParameters(), args);
        try {
            return ctor.Invoke(callArgs);
        } catch (TargetInvocationException e) {
            throw Unwrapped(e);
        } finally {
            KeepArguments(callArgs);
        }
    }

    public Type FindNamedClass(string name) {
        Type found = Type.GetType(name, false);
        if (found != null) return found;
        List<string> candidates = new List<string>();
        candidates.Add(name);
        foreach (string space in usingList) candidates.Add(space + "." + name);
        foreach (string full in candidates) {
            found = SearchLoaded(full);
            if (found != null) return found;
        }
        foreach (string full in candidates) {
            if (LoadAssemblyFor(full)) {
                found = SearchLoaded(full);
                if (found != null) return found;
            }
        }
        throw new TypeLoadException("Class not found: " + name);
    }

    static Type SearchLoaded(string full) {
        foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies()) {
            Type t = assembly.GetType(full, false);
            if (t != null) return t;
        }
        return null;
    }

    // Loads the assembly named by the longest namespace prefix of a class
    // name that names one (System.Xml for System.Xml.XmlDocument).
    static bool LoadAssemblyFor(string full) {
        for (int end = full.LastIndexOf('.'); end > 0; end = full.LastIndexOf('.', end - 1)) {
            try {
#pragma warning disable 618
                if (Assembly.LoadWithPartialName(full.Substring(0, end)) != null) return true;
#pragma warning restore 618
            } catch (Exception) {
            }
        }
        return false;
    }

    // ---- members ---------------------------------------------------------

    public object GetField(string qualified) {
        int dot = qualified.LastIndexOf('.');
        if (dot <= 0 || dot == qualified.Length - 1)
            throw new ArgumentException("Not a member qualified by its class: " + qualified);
        Type type = FindNamedClass(qualified.Substring(0, dot));
        return InvokeInstanceMethod(type, true, qualified.Substring(dot + 1), null);
    }

    // A null argument array reads a property or field, or calls a method
    // that takes no arguments.
    public object InvokeInstanceMethod(object target, bool isStatic, string name, object[] args) {
        Type type = isStatic ? (Type)target : target.GetType();
        object self = isStatic ? null : target;
        BindingFlags flags = Flags(isStatic);
        if (args == null) {
            PropertyInfo property = type.GetProperty(name, flags, null, null, Type.EmptyTypes, null);
            if (property != null && property.CanRead) return Read(property, self);
            FieldInfo field = type.GetField(name, flags);
            if (field != null) return field.GetValue(self);
            args = new object[0];
        }
        List<MethodBase> methods = new List<MethodBase>();
        foreach (MethodInfo m in type.GetMethods(flags))
            if (m.Name == name) methods.Add(m);
        if (methods.Count == 0)
            throw new MissingMemberException("No member " + name + " in " + type.FullName);
        MethodBase method = Overloads.Choose(methods.ToArray(), args);
        if (method == null)
            throw new MissingMethodException("No overload of " + type.FullName + "." + name + " takes " +
                                             Overloads.Describe(args));
        object[] callArgs = Overloads.Convert(method.GetParameters(), args);
        try {
            return method.Invoke(self, callArgs);
        } catch (TargetInvocationException e) {
            throw Unwrapped(e);
        } finally {
            KeepArguments(callArgs);
        }
    }

    public void SetProperty(object target, bool isStatic, string name, object value) {
        Type type = isStatic ? (Type)target : target.GetType();
        object self = isStatic ? null : target;
        BindingFlags flags = Flags(isStatic);
        PropertyInfo property = type.GetProperty(name, flags, null, null, Type.EmptyTypes, null);
        if (property != null && property.CanWrite) {
            object converted = Overloads.ConvertOne(value, property.PropertyType);
            try {
                property.SetValue(self, converted, null);
            } catch (TargetInvocationException e) {
                throw Unwrapped(e);
            }
            return;
        }
        FieldInfo field = type.GetField(name, flags);
        if (field != null && !field.IsInitOnly && !field.IsLiteral) {
            field.SetValue(self, Overloads.ConvertOne(value, field.FieldType));
            return;
        }
        throw new MissingMemberException("No writable member " + name + " in " + type.FullName);
    }

    public object InvokeStaticMethod(string qualified, object[] args) {
        int dot = qualified.LastIndexOf('.');
        if (dot <= 0 || dot == qualified.Length - 1)
            throw new ArgumentException("Not a method qualified by its class: " + qualified);
        Type type = FindNamedClass(qualified.Substring(0, dot));
        return InvokeInstanceMethod(type, true, qualified.Substring(dot + 1), args ?? new object[0]);
    }

    static BindingFlags Flags(bool isStatic) {
        return BindingFlags.Public |
               (isStatic ? BindingFlags.Static | BindingFlags.FlattenHierarchy : BindingFlags.Instance);
    }

    static object Read(PropertyInfo property, object self) {
        try {
            return property.GetValue(self, null);
        } catch (TargetInvocationException e) {
            throw Unwrapped(e);
        }
    }

    static Exception Unwrapped(TargetInvocationException e) {
        if (e.InnerException == null) return e;
        ExceptionDispatchInfo.Capture(e.InnerException).Throw();
        return e.InnerException;
    }

    void KeepArguments(object[] callArgs) {
        argArray = byRef ? callArgs : null;
    }

    // ---- member lists ----------------------------------------------------

    // Kinds: 4 fields and properties, 8 methods.  With names only the keys
    // are the member names (each once); otherwise every overload has its
    // own row, keyed and described by its signature.
    public SortedList QuadNL(object target, bool isStatic, bool namesOnly, int code) {
        Type type = isStatic ? (Type)target : target.GetType();
        BindingFlags flags = Flags(isStatic);
        SortedList list = new SortedList(StringComparer.Ordinal);
        if ((code & 4) != 0) {
            foreach (FieldInfo f in type.GetFields(flags))
                Add(list, namesOnly, f.Name, TypeName(f.FieldType) + " " + f.Name);
            foreach (PropertyInfo p in type.GetProperties(flags))
                if (p.GetIndexParameters().Length == 0)
                    Add(list, namesOnly, p.Name, TypeName(p.PropertyType) + " " + p.Name);
        }
        if ((code & 8) != 0) {
            foreach (MethodInfo m in type.GetMethods(flags))
                if (!m.IsSpecialName) Add(list, namesOnly, m.Name, Signature(m));
        }
        return list;
    }

    static void Add(SortedList list, bool namesOnly, string name, string description) {
        string key = namesOnly ? name : description;
        if (!list.ContainsKey(key)) list.Add(key, description);
    }

    static string Signature(MethodInfo m) {
        StringBuilder text = new StringBuilder();
        text.Append(TypeName(m.ReturnType)).Append(' ').Append(m.Name).Append('(');
        ParameterInfo[] parameters = m.GetParameters();
        for (int i = 0; i < parameters.Length; ++i) {
            if (i > 0) text.Append(", ");
            text.Append(TypeName(parameters[i].ParameterType));
        }
        return text.Append(')').ToString();
    }

    static string TypeName(Type t) {
        return t.FullName ?? t.Name;
    }

    // ---- settings --------------------------------------------------------

    public string[] GetUsing() { return usingList.ToArray(); }

    public void SetUsing(string[] names) { usingList = new List<string>(names); }

    public bool GetByRef() { return byRef; }

    public void SetByRef(bool value) {
        byRef = value;
        if (!value) argArray = null;
    }

    public object[] GetArgArray() { return argArray; }

    // ---- events ----------------------------------------------------------

    class BridgeEvent {
        public object Sender;
        public string Name;
        public object Args;
    }

    // Queues an event for the APL task of the bridge made last.
    public static void PostEvent(object sender, string name, object args) {
        NetBridge bridge = current;
        if (bridge == null) throw new InvalidOperationException("No bridge to receive the event");
        lock (bridge.events) bridge.events.Enqueue(new BridgeEvent { Sender = sender, Name = name, Args = args });
    }

    // The next event's name, or null when none is queued; the event becomes
    // the latest one.
    public object DeQueueEvent() {
        lock (events) {
            if (events.Count == 0) return null;
            latest = events.Dequeue();
        }
        return latest.Name;
    }

    public object LatestEventTarget() { return latest == null ? null : latest.Sender; }

    public object LatestEventName() { return latest == null ? null : latest.Name; }

    public object LatestEventArgs() { return latest == null ? null : latest.Args; }

    // ---- exceptions ------------------------------------------------------

    public Exception GetLastException() { return lastException; }

    public void SetLastException(Exception e) { lastException = e; }
}

// Overload choice and argument conversion.  Each argument scores 3 when its
// type is the parameter's, 2 when it is assignable, 1 when it converts (a
// number to another number type or an enumeration, a one-character string
// to a character, an array to an array of the parameter's element type);
// the overload with the highest total wins, the first one on a tie.
static class Overloads {
    public static MethodBase Choose(MethodBase[] candidates, object[] args) {
        MethodBase best = null;
        int bestScore = -1;
        foreach (MethodBase m in candidates) {
            ParameterInfo[] parameters = m.GetParameters();
            if (parameters.Length != args.Length) continue;
            int total = 0;
            for (int i = 0; i < args.Length && total >= 0; ++i) {
                int s = Score(args[i], parameters[i].ParameterType);
                total = s < 0 ? -1 : total + s;
            }
            if (total > bestScore) {
                best = m;
                bestScore = total;
            }
        }
        return best;
    }

    static int Score(object arg, Type parameter) {
        if (parameter.IsByRef) parameter = parameter.GetElementType();
        if (arg == null) return !parameter.IsValueType || Nullable.GetUnderlyingType(parameter) != null ? 1 : -1;
        Type type = arg.GetType();
        if (type == parameter) return 3;
        if (parameter.IsAssignableFrom(type)) return 2;
        return Converts(arg, parameter) ? 1 : -1;
    }

    static bool IsNumber(Type t) {
        switch (Type.GetTypeCode(t)) {
        case TypeCode.SByte: case TypeCode.Byte: case TypeCode.Int16: case TypeCode.UInt16:
        case TypeCode.Int32: case TypeCode.UInt32: case TypeCode.Int64: case TypeCode.UInt64:
        case TypeCode.Single: case TypeCode.Double: case TypeCode.Decimal:
            return !t.IsEnum;
        default:
            return false;
        }
    }

    static bool Converts(object arg, Type parameter) {
        Type type = arg.GetType();
        if (IsNumber(type) && (IsNumber(parameter) || parameter.IsEnum)) return true;
        if (parameter == typeof(char) && arg is string && ((string)arg).Length == 1) return true;
        if (parameter == typeof(string) && arg is char) return true;
        if (parameter == typeof(char[]) && arg is string) return true;
        if (parameter.IsArray && arg is Array && ((Array)arg).Rank == parameter.GetArrayRank()) {
            Type element = parameter.GetElementType();
            foreach (object item in (Array)arg)
                if (item == null ? element.IsValueType : !(element.IsInstanceOfType(item) || Converts(item, element)))
                    return false;
            return true;
        }
        return false;
    }

    public static object[] Convert(ParameterInfo[] parameters, object[] args) {
        object[] converted = new object[args.Length];
        for (int i = 0; i < args.Length; ++i) converted[i] = ConvertOne(args[i], parameters[i].ParameterType);
        return converted;
    }

    public static object ConvertOne(object arg, Type parameter) {
        if (parameter.IsByRef) parameter = parameter.GetElementType();
        if (arg == null || parameter.IsInstanceOfType(arg)) return arg;
        if (parameter.IsEnum) return Enum.ToObject(parameter, arg);
        if (parameter == typeof(char) && arg is string) return ((string)arg)[0];
        if (parameter == typeof(string) && arg is char) return arg.ToString();
        if (parameter == typeof(char[]) && arg is string) return ((string)arg).ToCharArray();
        if (parameter.IsArray && arg is Array) return ConvertArray((Array)arg, parameter.GetElementType());
        if (IsNumber(parameter)) return System.Convert.ChangeType(arg, parameter);
        throw new InvalidCastException("Cannot pass " + arg.GetType().FullName + " as " + parameter.FullName);
    }

    static Array ConvertArray(Array source, Type element) {
        int[] lengths = new int[source.Rank];
        for (int d = 0; d < lengths.Length; ++d) lengths[d] = source.GetLength(d);
        Array result = Array.CreateInstance(element, lengths);
        int[] index = new int[lengths.Length];
        foreach (object item in source) {
            result.SetValue(ConvertOne(item, element), index);
            for (int d = index.Length - 1; d >= 0; --d) {
                if (++index[d] < lengths[d]) break;
                index[d] = 0;
            }
        }
        return result;
    }

    public static string Describe(object[] args) {
        if (args.Length == 0) return "no arguments";
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < args.Length; ++i) {
            if (i > 0) text.Append(", ");
            text.Append(args[i] == null ? "null" : args[i].GetType().FullName);
        }
        return text.ToString();
    }
}

// What the native half asks of a value while converting it to an array.
public static class Values {
    // Value kinds.
    const int None = 0, Text = 1, Enumeration = 2, ZeroBasedArray = 3, Boolean = 4, Character = 5, Integer = 6,
              Float = 7, Reference = 8;
    // Element kinds of arrays: Boolean, Character, Integer, Float as above, or
    // Nested for every other element type and for float arrays with a NaN.
    const int Nested = 9;

    public static int Kind(object o) {
        if (o == null || o is DBNull) return None;
        if (o is string) return Text;
        if (o is Enum) return Enumeration;
        Array a = o as Array;
        if (a != null) return ZeroBased(a) ? ZeroBasedArray : Reference;
        switch (Type.GetTypeCode(o.GetType())) {
        case TypeCode.Boolean: return Boolean;
        case TypeCode.Char: return Character;
        case TypeCode.SByte: case TypeCode.Byte: case TypeCode.Int16: case TypeCode.UInt16:
        case TypeCode.Int32: case TypeCode.UInt32:
            return Integer;
        case TypeCode.Single: return float.IsNaN((float)o) ? Reference : Float;
        case TypeCode.Double: return double.IsNaN((double)o) ? Reference : Float;
        case TypeCode.Int64: case TypeCode.UInt64: case TypeCode.Decimal:
            return Float;
        default:
            return Reference;
        }
    }

    static bool ZeroBased(Array a) {
        for (int d = 0; d < a.Rank; ++d)
            if (a.GetLowerBound(d) != 0) return false;
        return true;
    }

    public static int ElementKind(Array a) {
        switch (Type.GetTypeCode(a.GetType().GetElementType())) {
        case TypeCode.Boolean: return Boolean;
        case TypeCode.Char: return Character;
        case TypeCode.SByte: case TypeCode.Byte: case TypeCode.Int16: case TypeCode.UInt16:
        case TypeCode.Int32: case TypeCode.UInt32:
            return Integer;
        case TypeCode.Single: case TypeCode.Double:
            return HasNaN(a) ? Nested : Float;
        case TypeCode.Int64: case TypeCode.UInt64: case TypeCode.Decimal:
            return Float;
        default:
            return Nested;
        }
    }

    static bool HasNaN(Array a) {
        double[] vector = a as double[];
        if (vector != null) {
            foreach (double d in vector)
                if (double.IsNaN(d)) return true;
            return false;
        }
        foreach (object item in a)
            if (double.IsNaN(System.Convert.ToDouble(item))) return true;
        return false;
    }

    public static int[] Shape(Array a) {
        int[] shape = new int[a.Rank];
        for (int d = 0; d < shape.Length; ++d) shape[d] = a.GetLength(d);
        return shape;
    }

    // The elements in row-major order, the array's enumeration order.
    // Arrays of primitive element types of any rank are copied as blocks of
    // bytes (into a vector of their own element type, then widened in a
    // typed loop); others, enumerations and decimals, element by element.
    public static bool[] Booleans(Array a) {
        bool[] flat = new bool[a.Length];
        Buffer.BlockCopy(a, 0, flat, 0, flat.Length);
        return flat;
    }

    public static char[] Characters(Array a) {
        char[] flat = new char[a.Length];
        Buffer.BlockCopy(a, 0, flat, 0, flat.Length * 2);
        return flat;
    }

    public static long[] Integers(Array a) {
        int n = a.Length;
        long[] flat = new long[n];
        Type element = a.GetType().GetElementType();
        switch (element.IsEnum ? TypeCode.Object : Type.GetTypeCode(element)) {
        case TypeCode.SByte: {
            sbyte[] v = new sbyte[n];
            Buffer.BlockCopy(a, 0, v, 0, n);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.Byte: {
            byte[] v = new byte[n];
            Buffer.BlockCopy(a, 0, v, 0, n);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.Int16: {
            short[] v = new short[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 2);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.UInt16: {
            ushort[] v = new ushort[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 2);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.Int32: {
            int[] v = new int[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 4);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.UInt32: {
            uint[] v = new uint[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 4);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        default: {
            int i = 0;
            foreach (object item in a) flat[i++] = System.Convert.ToInt64(item);
            return flat;
        }
        }
    }

    public static double[] Floats(Array a) {
        double[] vector = a as double[];
        if (vector != null) return vector;
        int n = a.Length;
        double[] flat = new double[n];
        Type element = a.GetType().GetElementType();
        switch (element.IsEnum ? TypeCode.Object : Type.GetTypeCode(element)) {
        case TypeCode.Double:
            Buffer.BlockCopy(a, 0, flat, 0, n * 8);
            return flat;
        case TypeCode.Single: {
            float[] v = new float[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 4);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.Int64: {
            long[] v = new long[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 8);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        case TypeCode.UInt64: {
            ulong[] v = new ulong[n];
            Buffer.BlockCopy(a, 0, v, 0, n * 8);
            for (int i = 0; i < n; ++i) flat[i] = v[i];
            return flat;
        }
        default: {
            int i = 0;
            foreach (object item in a) flat[i++] = System.Convert.ToDouble(item);
            return flat;
        }
        }
    }

    public static object[] Items(Array a) {
        object[] flat = new object[a.Length];
        int i = 0;
        foreach (object item in a) flat[i++] = item;
        return flat;
    }

    public static long AsInteger(object o) { return System.Convert.ToInt64(o); }

    public static double AsFloat(object o) { return System.Convert.ToDouble(o); }

    // An array of two or three dimensions, filled in row-major order; the
    // element type is ValueType for numbers and characters, Object otherwise.
    public static Array Shaped(object[] flat, int[] shape, bool values) {
        Array result = Array.CreateInstance(values ? typeof(ValueType) : typeof(object), shape);
        int[] index = new int[shape.Length];
        foreach (object item in flat) {
            result.SetValue(item, index);
            for (int d = index.Length - 1; d >= 0; --d) {
                if (++index[d] < shape[d]) break;
                index[d] = 0;
            }
        }
        return result;
    }

    // The keys or the values of a member list, in the list's order.
    public static string[] ListTexts(SortedList list, bool keys) {
        string[] texts = new string[list.Count];
        for (int i = 0; i < texts.Length; ++i)
            texts[i] = (string)(keys ? list.GetKey(i) : list.GetByIndex(i));
        return texts;
    }

    // ---- the object queries of the entry points --------------------------

    public static string TextOf(object o, bool isClass) {
        return isClass ? ((Type)o).FullName : o.ToString();
    }

    public static string ClassName(object o, bool isClass) {
        return isClass ? ((Type)o).ToString() : o.GetType().ToString();
    }

    public static Type ClassOf(object o) { return o.GetType(); }

    public static Type BaseOf(object o, bool isClass) {
        return (isClass ? (Type)o : o.GetType()).BaseType;
    }

    public static string RuntimeVersion() { return Environment.Version.ToString(); }

    public static string MessageOf(Exception e) { return e.Message ?? ""; }
}

}
