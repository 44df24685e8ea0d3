CLEAR WS
      ⍝ the R session object; class names are compared without regard to case
      r←'r' ⎕NEW 'r'
      r.⎕CLASSNAME
r:R
      'r' ⎕NEW 'matrix'
Class not found
DOMAIN ERROR
|      'r' ⎕NEW 'matrix'
|          ^
      'r' ⎕NEW 'complex'
Class 'complex' requires arguments
DOMAIN ERROR
|      'r' ⎕NEW 'complex'
|          ^
      ⍝ session properties are R expressions; a function name is called
      r.pi
3.141592654
      r.x←1 2 3
      r.x
1 2 3
      r.ls
x
      r.sum 1 2 3
6
      r.paste 'ab' 'cd'
ab cd
      ⍝ matrices keep element [i;j] across R's column-major order
      r.m←2 3⍴⍳6
      r.⎕EVAL 'm[2,1]'
4
      r.⎕EVAL 'dim(m)'
2 3
      r.⎕EVAL 'matrix(1:6,2,3)'
1 3 5
2 4 6
      r.⎕EVAL 'matrix(c(TRUE,FALSE,TRUE,TRUE),2)'
1 1
0 1
      r.⎕EVAL 'c("a","bc")'
a bc
      ⍴r.⎕EVAL '"q"'
1
      ⍝ NA and NaN are objects; they go back to R as NA and NaN
      v←r.⎕EVAL 'c(TRUE,NA,FALSE)'
      v
1 [r:NA] 0
      w←r.⎕EVAL 'c(1.5,NaN)'
      w
1.5 [r:NAN]
      r.w←w
      r.⎕EVAL 'is.nan(w)'
0 1
      na←'r' ⎕NEW 'NA'
      r.n←1 na 3
      r.⎕EVAL 'is.na(n)'
0 1 0
      ⍝ a data frame is a reference; its columns are values
      d←r.⎕EVAL 'data.frame(a=1:2,b=c("x","y"))'
      d.names
a b
      d.nrow
2
      d.⎕DS
  a b
1 1 x
2 2 y

      r.getElement d 'b'
x y
      d.⎕VAL
1 2  x y
      r.df←d
      r.⎕EVAL 'df$a*10'
10 20
      d.names←'pp' 'qq'
      d.names
pp qq
      ⍝ listing the session's members evaluates names, never text
      fields←r.⎕NL 2
      methods←r.⎕NL 3
      r.⎕EVAL 'exists("names",envir=globalenv(),inherits=FALSE)'
0
      r.⎕EVAL 'names(c(a=1))'
a
      ⍝ complex values: their real and imaginary parts
      z←'r' ⎕NEW 'complex' 1 2
      z.real
1
      z.imag
2
      z.⎕NL 2
imag
real
      z.real←5
      z.⎕DS
|[1] 5+2i

      c←'r' ⎕NEW 'complex' ((1 2)(3 4))
      c.imag
2 4
      ⍝ errors: R's syntax, R's own messages
      'r' ⎕EVAL '1+'
R syntax error parsing expression
SYNTAX ERROR
|      'r' ⎕EVAL '1+'
|          ^
      'r' ⎕EVAL 'stop("boom")'
Error: boom
DOMAIN ERROR
|      'r' ⎕EVAL 'stop("boom")'
|          ^
      r.log 'text'
Error in log("text") : non-numeric argument to mathematical function
DOMAIN ERROR
|      r.log 'text'
|        ^
      ⍝ the last R error is kept; R has no exception objects
      'r' ⎕LE 0
Error in log("text") : non-numeric argument to mathematical function
      'r' ⎕LE 1
Exception objects not supported in R interface
DOMAIN ERROR
|      'r' ⎕LE 1
|          ^
      ⍝ copies are values of their own
      l←r.⎕EVAL 'list(1,2)'
      k←l.⎕CLONE 2
      k
[r:list] [r:list]
      (2⊃k).⎕VAL
1  2
      ⍝ quitting R and endless recursion are R errors; the session goes on
      r.⎕EVAL 'q()'
Error in q() : R cannot be ended from the APL session
DOMAIN ERROR
|      r.⎕EVAL 'q()'
|        ^
      r.⎕EVAL 'f<-function(n) f(n+1)'
[r:function]
      r.⎕EVAL 'f(1)'
~Error: C stack usage +[0-9]+ is too close to the limit
DOMAIN ERROR
|      r.⎕EVAL 'f(1)'
|        ^
      r.pi
3.141592654
      ⍝ handles released in any order keep the others alive
      a1←r.⎕EVAL 'list(1)'
      a2←r.⎕EVAL 'list(2)'
      a3←r.⎕EVAL 'list(3)'
      ⎕EX 'a2'
1
      ⎕EX 'a3'
1
      r.⎕EVAL 'nrow(gc())'
2
      r.unlist a1
1
      ⎕EX 'a1'
1
      ⍝ a function takes the whole expression to its right; a value does not
      r.sum ⍳10
55
      r.sum 1+⍳3
9
      r.x×⍳3
1 4 9
      ⍝ the member lists those calls asked for leave names() as it was, for old and new data frames
      d.names
pp qq
      f←r.⎕EVAL 'data.frame(u=1,v=2)'
      f.names
u v
      r.⎕EVAL 'class(names(df))'
character
      ⍝ clearing the workspace closes the bridge, emptying R's global environment
      )CLEAR
CLEAR WS
      r←'r' ⎕NEW 'R'
      r.⎕EVAL 'length(ls())'
0
      
