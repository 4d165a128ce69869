## range_stats with the variance against Welford's update written out here,
## element by element: the same doubles, for lengths about the blocks the
## mean is run ahead in and for data whose mean stays near zero or far off.
1;
function r = serial_welford (x)
  mean_ = 0;  m2 = 0;
  for i = 1:numel (x)
    d = x(i) - mean_;
    mean_ = mean_ + d / i;
    m2 = m2 + d * (x(i) - mean_);
  endfor
  [lo, at_lo] = min (x);  [hi, at_hi] = max (x);
  r = [lo, hi, mean_, at_lo, at_hi, m2 / (numel (x) - 1)];
endfunction

randn ("seed", 17);
for n = [2 63 64 65 129 1000 5000]
  for offset = [0 1e6]
    x = randn (n, 1) + offset;
    assert (range_stats (x, 1), serial_welford (x));
    assert (range_stats (single (x), 1), serial_welford (double (single (x))));
  endfor
  x = (-1) .^ (1:n)' .* (1 + 1e-3 * randn (n, 1));   # alternating signs
  assert (range_stats (x, 1), serial_welford (x));
  x = round (3 * randn (n, 1));
  assert (range_stats (int16 (x), 1), serial_welford (x));
endfor
