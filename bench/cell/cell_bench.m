## Each case: our function and Octave's way side by side on the same data,
## run alternately, results compared, median of the runs.
function cell_bench ()
  rand ("seed", 1); randn ("seed", 1);
  printf ("%-48s %9s %9s %7s\n", "case (ratio = Octave time / ours)", "ours [s]", "octave", "ratio");

  ## string_explode: 1e6 characters of comma-separated fields.
  alphabet = ["a":"z" "A":"Z" "0":"9"];
  n = 1e6;
  s = alphabet(randi (numel (alphabet), 1, n));
  s(cumsum (randi ([2 12], 1, n)) (cumsum (randi ([2 12], 1, n)) < n)) = ",";
  s(end) = "x";
  [ours, peer, pieces, other] = compare (@() string_explode (s, ","), @() strsplit (s, ","), 3);
  check (isequal (pieces, other), "string_explode differs from strsplit");
  report (sprintf ("string_explode 1e6 chars, %d fields / strsplit", numel (pieces)), ours, peer);
  clear other;

  ## text_join of those fields.
  [ours, peer, joined, other] = compare (@() text_join (pieces, ","), @() strjoin (pieces, ","), 5);
  check (isequal (joined, other) && isequal (joined, s), "text_join differs from strjoin");
  report (sprintf ("text_join %d fields / strjoin", numel (pieces)), ours, peer);
  floor_of (pieces, ours);
  clear pieces joined other;

  ## value_grid_chars of a 1000x1000 matrix.
  X = randn (1000) .* 10 .^ (20 * rand (1000) - 10);
  [ours, peer, grid, other] = compare (@() value_grid_chars (X), @() sprintf ("%16.8e\t", X.'), 3);
  check (numel (grid) == 17e6 && numel (other) == 17e6, "value_grid_chars: wrong length");
  k = randi (1e6, 1, 1000);                       # a sample of fields, row by row
  a = str2double (cellstr (reshape (grid, 17, []).'(k, 1:16)));
  b = str2double (cellstr (reshape (other, 17, []).'(k, 1:16)));
  # 8 fraction digits after a leading digit that may be 0: 1e-7 relative
  check (all (abs (a - b) <= 2e-7 * abs (b)), "value_grid_chars differs from sprintf");
  report ("value_grid_chars 1000x1000 / sprintf %16.8e", ours, peer);
  [ours, peer, grid, other] = compare (@() value_grid_chars (X), @() num2str (X), 1);
  check (rows (other) == 1000, "num2str: wrong shape");
  report ("value_grid_chars 1000x1000 / num2str", ours, peer);
  clear grid other;

  ## item_blank_flags on 1e6 cells.
  pool = {[], "", "a", "ab", 3, [1 2 3], single(2), int8(4), true, {}, {1}, Inf, -Inf, NaN, ...
          zeros(0, 3), single(Inf)};
  c = pool(randi (numel (pool), 1, 1e6));
  [ours, peer, f, g] = compare (@() item_blank_flags (c), @() cellfun ("isempty", c), 5);
  check (isequal (f, g), "item_blank_flags differs from cellfun");
  report ("item_blank_flags 1e6 cells / cellfun('isempty')", ours, peer);
  floor_of (c, ours);
  [ours, peer, f, g] = compare (@() item_blank_flags (c), @() cellfun (@isempty, c), 1);
  check (isequal (f, g), "item_blank_flags differs from cellfun");
  report ("item_blank_flags 1e6 cells / cellfun(@isempty)", ours, peer);

  ## item_unit_flags with a class name and the finite test.
  unit = @() item_unit_flags (c, "double", true);
  test = @(x) isa (x, "double") && numel (x) == 1 && isfinite (x);
  [ours, peer, f, g] = compare (unit, @() cellfun (test, c), 1);
  check (isequal (f, g), "item_unit_flags differs from cellfun");
  report ("item_unit_flags 1e6 cells / cellfun(@(x) ...)", ours, peer);
  [ours, peer, f, g] = compare (unit, @() unit_by_builtins (c), 5);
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

## Median times of ours and peer, run alternately so that both meet the
## same state of Octave's memory.
function [t_ours, t_peer, out_ours, out_peer] = compare (ours, peer, runs)
  times = zeros (runs, 2);
  for r = 1:runs
    tic; out_ours = ours (); times(r, 1) = toc;
    tic; out_peer = peer (); times(r, 2) = toc;
  endfor
  t_ours = median (times(:, 1));
  t_peer = median (times(:, 2));
endfunction

function t = timed (fn, runs)
  times = zeros (1, runs);
  for r = 1:runs
    tic; fn (); times(r) = toc;
  endfor
  t = median (times);
endfunction

function report (name, ours, peer)
  printf ("%-48s %9.4f %9.4f %7.2f\n", name, ours, peer, peer / ours);
endfunction

function check (ok, what)
  if (! ok)
    error (what);
  endif
endfunction
