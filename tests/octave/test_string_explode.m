## string_explode: messages, the split cases, the count, and round trips
## with text_join and against strsplit.
count = "Bad number of input/output arguments.";
row = "First argument must be a 1xN char array.";
expect_call_error (count, 0, "string_explode");
expect_call_error (count, 0, "string_explode", "a", ",", true, true, true, true);
expect_call_error (row, 0, "string_explode", 5);
expect_call_error (row, 0, "string_explode", ["ab"; "cd"]);
expect_call_error (row, 0, "string_explode", ["a"; "b"]);
expect_call_error (row, 0, "string_explode", char (zeros (0, 3)));
expect_call_error (row, 0, "string_explode", {"a"});
try
  [a, b, c] = string_explode ("a");
  error ("three outputs accepted");
catch err
  assert (regexprep (err.message, '^string_explode: ', ''), count);
end_try_catch

## {text, delimiter, skip_empty, any_of, quotes, pieces}
T = true; F = false; tab = "\t";
cases = {
  "a\tb\t\tc", tab, F, F, F, {"a", "b", "", "c"};
  "a\tb\t\tc", tab, T, F, F, {"a", "b", "c"};
  "a,b,", ",", F, F, F, {"a", "b"};
  ",a", ",", F, F, F, {"", "a"};
  ",", ",", F, F, F, {""};
  ",", ",", T, F, F, cell(1, 0);
  "a, b,c", ", ", F, F, F, {"a", "b,c"};
  "a, b,c", ", ", F, T, F, {"a", "", "b", "c"};
  "a:::b", "::", F, F, F, {"a", "", "b"};
  "a::b:", "::", F, F, F, {"a"};
  "'x,y',z", ",", F, F, T, {"x,y", "z"};
  "\"x,y\",z", ",", F, F, T, {"x,y", "z"};
  "\\'x,y',z", ",", F, F, T, {"\\'x", "y',z"};
  "'a\\',b',c", ",", F, F, T, {"a\\',b", "c"};
  "'',z", ",", F, F, T, {"''", "z"};
  "a,'b,", ",", F, F, T, {"a"};
  "'x,y',z", ",", F, F, F, {"'x", "y'", "z"};
  "x\xc3\xa9,\xe4\xb8\xad", ",", F, F, F, {"x\xc3\xa9", "\xe4\xb8\xad"};
};
for i = 1:rows (cases)
  [s, d, skip, anyof, quotes, want] = cases{i, :};
  [got, n] = string_explode (s, d, skip, anyof, quotes);
  if (! isequal (got, want))
    error ("case %d (%s): got {%s}", i, s, strjoin (got, "|"));
  endif
  assert (size (got), [1 numel(want)]);
  assert (n, numel (want));
  assert (class (n), "double");
  for k = 1:numel (got)
    if (isempty (got{k}))
      assert (size (got{k}), [0 0]);
    else
      assert (size (got{k}), [1 numel(want{k})]);
    endif
  endfor
endfor
assert (string_explode (sprintf ("a\tb")), {"a", "b"});   # default: tab

## Empty text; options of another kind keep their defaults.
[p, n] = string_explode ("");
assert (size (p), [1 0]); assert (n, 0);
[p, n] = string_explode (char (zeros (1, 0)), ",");
assert (size (p), [1 0]); assert (n, 0);
s = "a,b\tc,,d";
assert (string_explode (s, [","; ","]), {"a,b", "c,,d"});
assert (string_explode (s, ""), {"a,b", "c,,d"});
assert (string_explode (s, 44), {"a,b", "c,,d"});
assert (string_explode (s, ",", 1), {"a", "b\tc", "", "d"});
assert (string_explode (s, ",", [true true]), {"a", "b\tc", "", "d"});

## Round trips: random texts of non-empty pieces, split and joined again.
## Odd rounds: bytes from the whole range; even rounds: ASCII and UTF-8
## text, whose split must also be strsplit's.
rand ("seed", 5);
utf8 = {"a", "Z", " ", "~", "\xc3\xa9", "\xce\xb1", "\xe2\x98\x83", "\xe4\xb8\xad"};
for round = 1:100
  np = randi (30);
  pieces = cell (1, np);
  for k = 1:np
    if (mod (round, 2))
      b = char (randi ([1 255], 1, randi (8)));
    else
      b = [utf8{randi(numel (utf8), 1, randi (5))}];
    endif
    b(b == ";") = "x";
    pieces{k} = b;
  endfor
  text = strjoin (pieces, ";");
  [got, n] = string_explode (text, ";");
  assert (got, pieces);
  assert (n, np);
  assert (text_join (got, ";"), text);
  if (! mod (round, 2))
    assert (got, strsplit (text, ";"));
  endif
endfor
disp ("string_explode: ok");
