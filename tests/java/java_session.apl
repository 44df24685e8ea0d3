CLEAR WS
      ⍝ the settings: read and changed until the virtual machine starts
      'java' ⎕SETUP 'classpath'
.
      'java' ⎕SETUP 'classpath' 'lib/a.jar'
      'java' ⎕SETUP 'CLASSPATH'
lib/a.jar
      'java' ⎕SETUP 'vmoptions'

      'java' ⎕SETUP 'vmoptions' '-Dkova.a=1' '-Dkova.b=2' '-Xss2m'
      'java' ⎕SETUP 'vmoptions'
-Dkova.a=1 -Dkova.b=2 -Xss2m
      ⍴'java' ⎕SETUP 'vmoptions'
3
      'java' ⎕SETUP 'vmoptions' '-Dkova.a=1'
      'java' ⎕SETUP 'vmoptions'
-Dkova.a=1
      'java' ⎕SETUP 'colour'
DOMAIN ERROR
|      'java' ⎕SETUP 'colour'
|             ^
      'java' ⎕SETUP 'classpath' 'a' 'b'
LENGTH ERROR
|      'java' ⎕SETUP 'classpath' 'a' 'b'
|             ^
      ⍝ instances, instance methods and their results
      SB←'java' ⎕NEW 'java.lang.StringBuilder'
      SB
[java:StringBuilder]
      SB.⎕CLASSNAME
java:java.lang.StringBuilder
      ⍝ its class and the classes above it
      ⎕CLASS SB
{java:StringBuilder} {java:AbstractStringBuilder} {java:Object}
      SB.append 'abc'
[java:StringBuilder]
      SB.append 'de'
[java:StringBuilder]
      SB.toString
abcde
      SB.length
5
      SB.charAt 1
b
      (SB.insert 0 'x').toString
xabcde
      'java' ⎕SETUP 'classpath' 'other.jar'
Values cannot be changed after the Java Virtual Machine (JVM) has been loaded
DOMAIN ERROR
|      'java' ⎕SETUP 'classpath' 'other.jar'
|             ^
      'java' ⎕SETUP 'classpath'
lib/a.jar
      'java' ⎕CALL 'java.lang.System.getProperty' 'kova.a'
1
      T←'java' ⎕NEW 'java.lang.StringBuilder' 'xy'
      T.toString
xy
      ⍝ static members through a class reference and ⎕CALL
      I←'java' ⎕GETCLASS 'java.lang.Integer'
      I
{java:Integer}
      I.MAX_VALUE
2147483647
      I.toBinaryString 5
101
      'java' ⎕CALL 'java.lang.Math.max' 3 7
7
      'java' ⎕CALL 'java.lang.Integer.parseInt' '12'
12
      ⍝ fields read and written
      P←'java' ⎕NEW 'java.awt.Point' 3 4
      P.x
3
      P.x←10
      P.y←2.0000001
      P.toString
java.awt.Point[x=10,y=2]
      P.x←'a'
DOMAIN ERROR
|      P.x←'a'
|        ^
      ⍝ overloads: a character scalar reaches a String parameter only in a later pass
      S←'java' ⎕NEW 'java.lang.String' 'hello'
      S.indexOf 'l'
2
      S.indexOf 'll'
2
      S.indexOf 'l' 3
3
      S.substring 1 3
el
      ⍝ arrays both ways
      S.split 'l'
he  o
      S.toCharArray
hello
      S.getBytes
104 101 108 108 111
      'java' ⎕CALL 'java.lang.String.copyValueOf' 'abc'
abc
      B←'java' ⎕CALL 'java.util.BitSet.valueOf' (5 3)
      B.toString
{0, 2, 64, 65}
      B.toLongArray
5 3
      ⍝ boxing, references and null
      N←'java' ⎕NEW 'java.lang.Integer' 7
      N
[java:Integer]
      N.compareTo 5
1
      N.compareTo 9
¯1
      L←'java' ⎕NEW 'java.util.ArrayList'
      L.add N
1
      ⍝ a method takes the whole expression to its right
      S.indexOf ⊃'l'
2
      S.substring ⌈0.5 3
el
      L.get 0
[java:Integer]
      (L.get 0).intValue
7
      M←'java' ⎕NEW 'java.util.HashMap'
      K←'java' ⎕NEW 'java.lang.String' 'k'
      M.get K
[NULL OBJECT]
      M.put K N
[NULL OBJECT]
      (M.get K).toString
7
      M.put K ⎕NULL
[java:Integer]
      M.containsKey K
1
      D←'java' ⎕CALL 'java.lang.Math.sqrt' ¯1
      D
[java:Double]
      D.isNaN
1
      ⍝ failures: the method's choice, a Java exception and the last exception
      SB.nosuch
Cannot find method
DOMAIN ERROR
|      SB.nosuch
|         ^
      SB.charAt
Method expects arguments
DOMAIN ERROR
|      SB.charAt
|         ^
      SB.toString 1
Method does not take any arguments
DOMAIN ERROR
|      SB.toString 1
|         ^
      SB.append ⍳0
Cannot convert APL arguments for method call
DOMAIN ERROR
|      SB.append⍳0
|         ^
      'java' ⎕NEW 'java.lang.Nosuch'
Cannot find class
DOMAIN ERROR
|      'java' ⎕NEW 'java.lang.Nosuch'
|             ^
      'java' ⎕CALL 'java.lang.Integer.parseInt' 'zz'
Cannot call method
JVM: java.lang.NumberFormatException: For input string: "zz"
DOMAIN ERROR
|      'java' ⎕CALL 'java.lang.Integer.parseInt' 'zz'
|             ^
      'java' ⎕LE 0
java.lang.NumberFormatException: For input string: "zz"
      E←'java' ⎕LE 1
      E
[java:NumberFormatException]
      E.getMessage
For input string: "zz"
      ⍝ member lists of a class reference and of an instance, and copies
      B←'java' ⎕GETCLASS 'java.lang.Boolean'
      B.⎕NL 2
FALSE
TRUE
TYPE
      B.⎕DESC 2
static final java.lang.Boolean FALSE
static final java.lang.Boolean TRUE
static final java.lang.Class TYPE
      (B.⎕DESC 3)[⍳3;]
boolean booleanValue()
static int compare(boolean,boolean)
int compareTo(java.lang.Boolean)
      P.⎕NL 2
x
y
      P.⎕CLONE 2
[java:Point] [java:Point]
      
