## Each case: our function and Octave's way side by side on the same data,
## results compared, median of a few runs; ratio = Octave time / ours.
function cell_bench ()
  rand ("seed", 1); randn ("seed", 1);
  printf ("%-44s %10s %10s %8s\n", "case", "ours [s]", "octave [s]", "ratio");

  ## string_explode: 1e6 characters of comma-separated fields.
  alphabet = ["a":"z" "A":"Z" "0":"9"];
  n = 1e6;
  s = alphabet(randi (numel (alphabet), 1, n));
  s(cumsum (randi ([2 12], 1, n)) (cumsum (randi ([2 12], 1, n)) < n)) = ",";
  s(end) = "x";
  [ours, pieces] = timed (@() string_explode (s, ","), 5);
  [peer, other] = timed (@() strsplit (s, ","), 3);
  check (isequal (pieces, other), "string_explode differs from strsplit");
  report (sprintf ("string_explode 1e6 chars (%d fields) / strsplit", numel (pieces)), ours, peer);

  ## text_join of those fields.
  [ours, joined] = timed (@() text_join (pieces, ","), 5);
  [peer, other] = timed (@() strjoin (pieces, ","), 3);
  check (isequal (joined, other) && isequal (joined, s), "text_join differs from strjoin");
  report (sprintf ("text_join %d fields / strjoin", numel (pieces)), ours, peer);
  floor_of (pieces, ours);

  ## value_grid_chars of a 1000x1000 matrix.
  X = randn (1000) .* 10 .^ (20 * rand (1000) - 10);
  [ours, grid] = timed (@() value_grid_chars (X), 3);
  [peer, other] = timed (@() sprintf ("%16.8e\t", X.'), 1);
  check (numel (grid) == 17e6 && numel (other) == 17e6, "value_grid_chars: wrong length");
  k = randi (1e6, 1, 1000);                       # a sample of fields, row by row
  a = str2double (cellstr (reshape (grid, 17, []).'(k, 1:16)));
  b = str2double (cellstr (reshape (other, 17, []).'(k, 1:16)));
  # 8 fraction digits after a leading digit that may be 0: 1e-7 relative
  check (all (abs (a - b) <= 2e-7 * abs (b)), "value_grid_chars differs from sprintf");
  report ("value_grid_chars 1000x1000 / sprintf %16.8e", ours, peer);
  [peer, other] = timed (@() num2str (X), 1);
  check (rows (other) == 1000, "num2str: wrong shape");
  report ("value_grid_chars 1000x1000 / num2str", ours, peer);

  ## item_blank_flags on 1e6 cells.
  pool = {[], "", "a", "ab", 3, [1 2 3], single(2), int8(4), true, {}, {1}, Inf, -Inf, NaN, ...
          zeros(0, 3), single(Inf)};
  c = pool(randi (numel (pool), 1, 1e6));
  [ours, f] = timed (@() item_blank_flags (c), 5);
  [peer, g] = timed (@() cellfun ("isempty", c), 5);
  check (isequal (f, g), "item_blank_flags differs from cellfun");
  report ("item_blank_flags 1e6 cells / cellfun('isempty')", ours, peer);
  floor_of (c, ours);
  [peer, g] = timed (@() cellfun (@isempty, c), 1);
  check (isequal (f, g), "item_blank_flags differs from cellfun");
  report ("item_blank_flags 1e6 cells / cellfun(@isempty)", ours, peer);

  ## item_unit_flags with a class name and the finite test.
  [ours, f] = timed (@() item_unit_flags (c, "double", true), 5);
  [peer, g] = timed (@() cellfun (@(x) isa (x, "double") && numel (x) == 1 && isfinite (x), c), 1);
  check (isequal (f, g), "item_unit_flags differs from cellfun");
  report ("item_unit_flags 1e6 cells / cellfun(@(x) ...)", ours, peer);
  [peer, g] = timed (@() unit_by_builtins (c), 3);
  check (isequal (f, g), "item_unit_flags differs from cellfun");
  report ("item_unit_flags 1e6 cells / cellfun built-ins", ours, peer);
endfunction

## The time Octave takes to hand cell c to a module that reads one element,
## and the share of `ours` it makes up.
function floor_of (c, ours)
  t = timed (@() first_element (c), 5);
  printf ("  (Octave's handover of the cell alone: %.4f s, %.0f%% of ours)\n", t, 100 * t / ours);
endfunction

## The same flags from cellfun's built-in forms and one vector test.
function f = unit_by_builtins (c)
  f = cellfun ("isclass", c, "double") & cellfun ("prodofsize", c) == 1;
  f(f) = isfinite ([c{f}]);
endfunction

function [t, out] = timed (fn, runs)
  times = zeros (1, runs);
  for r = 1:runs
    tic; out = fn (); times(r) = toc;
  endfor
  t = median (times);
endfunction

function report (name, ours, peer)
  printf ("%-44s %10.4f %10.4f %8.2f\n", name, ours, peer, peer / ours);
endfunction

function check (ok, what)
  if (! ok)
    error (what);
  endif
endfunction
