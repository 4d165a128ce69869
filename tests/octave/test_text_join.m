## text_join: messages, the cases worked by hand, and random cells against
## strjoin.
count = "Bad number of input/output arguments.";
expect_call_error (count, 0, "text_join");
expect_call_error (count, 0, "text_join", {"a"}, "-", true, 4);
expect_call_error ("First input must be a cell array.", 0, "text_join", "abc");
expect_call_error ("All cells must be of type char.", 0, "text_join", {"a", 1});
expect_call_error ("All cells must be of type char.", 0, "text_join", {"a", {}});
expect_call_error ("All cells must be of type char.", 0, "text_join", cell (1, 2));
try
  [a, b] = text_join ({"a"});
  error ("two outputs accepted");
catch err
  assert (regexprep (err.message, '^text_join: ', ''), count);
end_try_catch

parts = {"ab", "c", ""};
assert (text_join (parts, "-"), "ab-c-");
assert (text_join (parts, "-", true), "ab-c--");
assert (text_join (parts, "-", false), "ab-c-");
assert (text_join (parts, "-", 1), "ab-c-");          # not a logical: false
assert (text_join (parts), "ab\nc\n");
assert (text_join (parts, ["-"; "-"]), "ab\nc\n");     # not a row: the default
assert (text_join ({"w\xc3\xb6rd"}), "w\xc3\xb6rd");
assert (text_join ({["abc"; "def"], "g"}, "|"), "adbecf|g");  # column-major
assert (text_join ({"a"; "b"}, ", ", true), "a, b, ");
j = text_join ({});
assert (class (j), "char"); assert (size (j), [0 0]);
j = text_join (cell (1, 0), "-", true);
assert (size (j), [0 0]);
j = text_join ({""});
assert (class (j), "char"); assert (size (j), [1 0]);

rand ("seed", 9);
for round = 1:50
  c = cell (1, randi (40));
  for k = 1:numel (c)
    c{k} = char (randi ([32 126], 1, randi ([0 9])));
  endfor
  d = char (randi ([32 126], 1, randi (3)));
  assert (text_join (c, d), strjoin (c, d));
  assert (text_join (c, d, true), [strjoin(c, d), d]);
endfor
disp ("text_join: ok");
