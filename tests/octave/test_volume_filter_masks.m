## Special kernels: selectors of code 0, erosion and dilation against direct
## counting with convn over a zero frame, and the erosion border.
vals = [-3 -1 0 1 3 0.5];
v = reshape (vals, 2, 3);
assert (volume_filter (v, 0.9), logical (reshape (vals >= 1 | vals <= -1, 2, 3)));
assert (volume_filter (v, -0.5), logical (reshape (vals >= 1 | vals <= -1, 2, 3)));
assert (volume_filter (v, -64), logical (reshape (vals <= -1, 2, 3)));
assert (volume_filter (v, 64), logical (reshape (vals >= 1, 2, 3)));
assert (class (volume_filter (v, 64)), "logical");

n27 = ones (3, 3, 3);
n7 = zeros (3, 3, 3); n7([5 11 13 14 15 17 23]) = 1;
n19 = ones (3, 3, 3); n19([1 3 7 9 19 21 25 27]) = 0;
tables = {n27, 27; n7, 1; n19, 1; n27, 1};

rand ("seed", 3);
shapes = {[6 5 4], [7 6 5], [5 4], [1 6 5]};
for s = 1:numel (shapes)
  vol = 2 * (rand (shapes{s}) > 0.5) .* sign (rand (shapes{s}) - 0.5) + 0.5 * (rand (shapes{s}) > 2);
  for selector = [0 1 -1]
    switch (selector)
      case 1,  m = vol >= 1.5;
      case -1, m = vol <= -1.5;
      otherwise, m = vol >= 1.5 | vol <= -1.5;
    endswitch
    for code = 1:4
      kv = code + 64 * selector;
      count = convn (double (m), tables{code, 1}, "same");   # zero outside
      expected = count >= tables{code, 2};
      got = volume_filter (vol, kv, 0, 1.5);
      assert (class (got), "logical");
      if (! isequal (got, expected))
        error ("shape %d selector %d code %d differs", s, selector, code);
      endif
    endfor
  endfor
endfor

full = true (4, 4, 4);
e = volume_filter (full, 1);
inner = false (4, 4, 4); inner(2:3, 2:3, 2:3) = true;
assert (e, inner);
assert (volume_filter (true (5, 5), 1), false (5, 5));
disp ("mask kernels: ok");
