## Each case: our function and Octave's way side by side on the same data,
## run alternately, results compared, median of the runs. A function with an
## Octave face is timed on it (the one Octave takes) and, for comparison, on
## its .mex face (NAME_mexface, a copy made by run.sh); ratios are the
## peer's time / ours.
function cell_bench ()
  rand ("seed", 1); randn ("seed", 1);
  printf ("%-48s %9s %9s %9s %7s %7s\n", "case (ratio = peer time / ours)", ".oct [s]", ...
          ".mex [s]", "peer [s]", ".oct", ".mex");

  ## vertex_adjacency on the level-7 icosphere.
  [~, t] = mesh_icosphere (7);
  V = max (t(:));
  n = vertex_adjacency (V, t);
  counts = [n{:, 1}]';
  ring = [n{:, 2}];
  same_cell = @() [num2cell(counts), mat2cell(ring, 1, counts)'];
  [ours, mex, peer, got, other] = compare ("vertex_adjacency", {V, t}, same_cell, 5);
  check (isequal (got, n) && isequal (other, n), "vertex_adjacency differs from mat2cell");
  report (sprintf ("vertex_adjacency level 7, %d vertices / mat2cell", V), ours, mex, peer);
  [scipy, entries] = scipy_time (t, V, 7);
  check (entries == sum (counts), "scipy's adjacency has other edges");
  report ("vertex_adjacency level 7 / scipy.sparse adjacency", ours, mex, scipy);
  clear n got other ring;

  ## string_explode: 1e6 characters of comma-separated fields.
  alphabet = ["a":"z" "A":"Z" "0":"9"];
  n = 1e6;
  s = alphabet(randi (numel (alphabet), 1, n));
  s(cumsum (randi ([2 12], 1, n)) (cumsum (randi ([2 12], 1, n)) < n)) = ",";
  s(end) = "x";
  [ours, mex, peer, pieces, other] = compare ("string_explode", {s, ","}, @() strsplit (s, ","), 3);
  check (isequal (pieces, other), "string_explode differs from strsplit");
  report (sprintf ("string_explode 1e6 chars, %d fields / strsplit", numel (pieces)), ours, mex, peer);
  clear other;

  ## text_join of those fields.
  [ours, mex, peer, joined, other] = compare ("text_join", {pieces, ","}, @() strjoin (pieces, ","), 5);
  check (isequal (joined, other) && isequal (joined, s), "text_join differs from strjoin");
  report (sprintf ("text_join %d fields / strjoin", numel (pieces)), ours, mex, peer);
  floor_of (pieces, mex);
  clear pieces joined other;

  ## value_grid_chars of a 1000x1000 matrix.
  X = randn (1000) .* 10 .^ (20 * rand (1000) - 10);
  [ours, ~, peer, grid, other] = compare ("value_grid_chars", {X}, @() sprintf ("%16.8e\t", X.'), 3);
  check (numel (grid) == 17e6 && numel (other) == 17e6, "value_grid_chars: wrong length");
  k = randi (1e6, 1, 1000);                       # a sample of fields, row by row
  a = str2double (cellstr (reshape (grid, 17, []).'(k, 1:16)));
  b = str2double (cellstr (reshape (other, 17, []).'(k, 1:16)));
  # 8 fraction digits after a leading digit that may be 0: 1e-7 relative
  check (all (abs (a - b) <= 2e-7 * abs (b)), "value_grid_chars differs from sprintf");
  report ("value_grid_chars 1000x1000 / sprintf %16.8e", ours, NaN, peer);
  [ours, ~, peer, grid, other] = compare ("value_grid_chars", {X}, @() num2str (X), 1);
  check (rows (other) == 1000, "num2str: wrong shape");
  report ("value_grid_chars 1000x1000 / num2str", ours, NaN, peer);
  clear grid other;

  ## item_blank_flags on 1e6 cells.
  pool = {[], "", "a", "ab", 3, [1 2 3], single(2), int8(4), true, {}, {1}, Inf, -Inf, NaN, ...
          zeros(0, 3), single(Inf)};
  c = pool(randi (numel (pool), 1, 1e6));
  [ours, mex, peer, f, g] = compare ("item_blank_flags", {c}, @() cellfun ("isempty", c), 5);
  check (isequal (f, g), "item_blank_flags differs from cellfun");
  report ("item_blank_flags 1e6 cells / cellfun('isempty')", ours, mex, peer);
  floor_of (c, mex);
  [ours, mex, peer, f, g] = compare ("item_blank_flags", {c}, @() cellfun (@isempty, c), 1);
  check (isequal (f, g), "item_blank_flags differs from cellfun");
  report ("item_blank_flags 1e6 cells / cellfun(@isempty)", ours, mex, peer);

  ## item_unit_flags with a class name and the finite test.
  unit = {c, "double", true};
  test = @(x) isa (x, "double") && numel (x) == 1 && isfinite (x);
  [ours, mex, peer, f, g] = compare ("item_unit_flags", unit, @() cellfun (test, c), 1);
  check (isequal (f, g), "item_unit_flags differs from cellfun");
  report ("item_unit_flags 1e6 cells / cellfun(@(x) ...)", ours, mex, peer);
  [ours, mex, peer, f, g] = compare ("item_unit_flags", unit, @() unit_by_builtins (c), 5);
  check (isequal (f, g), "item_unit_flags differs from cellfun");
  report ("item_unit_flags 1e6 cells / cellfun built-ins", ours, mex, peer);
  [ours, mex, peer, f, g] = compare ("item_unit_flags", {c}, @() cellfun ("prodofsize", c) == 1, 5);
  check (isequal (f, g), "item_unit_flags differs from cellfun");
  report ("item_unit_flags 1e6 cells, no filter / prodofsize", ours, mex, peer);
endfunction

## The time Octave takes to hand cell c to a .mex module that reads one
## element, and the share of that face's time it makes up.
function floor_of (c, mex)
  t = timed (@() first_element (c), 5);
  printf ("  (Octave's handover of the cell to a .mex alone: %.4f s, %.0f%% of the .mex face)\n", ...
          t, 100 * t / mex);
endfunction

## scipy.sparse's adjacency of the same triangles: median time of `runs`
## builds in a program of its own, and its number of stored entries.
function [t, entries] = scipy_time (triangles, V, runs)
  file = fullfile (getenv ("MARLIN_BENCH_WORK"), "triangles.bin");
  f = fopen (file, "w");
  fwrite (f, triangles, "double");
  fclose (f);
  script = fullfile (fileparts (mfilename ("fullpath")), "scipy_adjacency.py");
  [status, out] = system (sprintf ("%s %s %s %d %d", getenv ("MARLIN_BENCH_PYTHON"), script, file, V, runs));
  check (status == 0, ["scipy_adjacency.py failed: " out]);
  v = sscanf (out, "%f %d");
  t = v(1);
  entries = v(2);
endfunction

## The same flags from cellfun's built-in forms and one vector test.
function f = unit_by_builtins (c)
  f = cellfun ("isclass", c, "double") & cellfun ("prodofsize", c) == 1;
  f(f) = isfinite ([c{f}]);
endfunction

## Median times of the function `name` on its Octave face (the one Octave
## takes) and of peer, run alternately so that both meet the same state of
## Octave's memory; then of its .mex face (NaN when it has no Octave face),
## apart, as its churn would otherwise land on the other two.
function [t_ours, t_mex, t_peer, out_ours, out_peer] = compare (name, args, peer, runs)
  ours = @() feval (name, args{:});
  times = zeros (runs, 2);
  for r = 1:runs
    tic; out_ours = ours (); times(r, 1) = toc;
    tic; out_peer = peer (); times(r, 2) = toc;
  endfor
  t_ours = median (times(:, 1));
  t_peer = median (times(:, 2));
  t_mex = NaN;
  mex = [name "_mexface"];
  if (exist (mex) == 3)
    t_mex = timed (@() feval (mex, args{:}), runs);
    check (isequal (feval (mex, args{:}), out_ours), [name ": the faces differ"]);
  endif
endfunction

function t = timed (fn, runs)
  times = zeros (1, runs);
  for r = 1:runs
    tic; fn (); times(r) = toc;
  endfor
  t = median (times);
endfunction

function report (name, ours, mex, peer)
  printf ("%-48s %9.4f %9.4f %9.4f %7.2f %7.2f\n", name, ours, mex, peer, peer / ours, peer / mex);
endfunction

function check (ok, what)
  if (! ok)
    error (what);
  endif
endfunction
