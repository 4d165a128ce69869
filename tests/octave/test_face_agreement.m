## The two faces of each function with an Octave face, side by side in one
## session: the same outputs (class, size and values, cell by cell), the same
## messages and the same warnings in the same order, call by call. The .mex face is a copy of
## NAME.mex under the name NAME_mexface.
1;  # a script: the functions below are its own

## The outputs of fn (args...) with nout outputs, or its message without the
## name in front of it, and every warning it printed.
function [out, err, warn] = run_face (name, fn, nout, args)
  out = cell (1, nout);
  err = "";
  warn = "";
  state = warning ("off", "backtrace");
  try
    if (nout == 0)
      warn = evalc ("feval (fn, args{:});");
    else
      warn = evalc ("[out{:}] = feval (fn, args{:});");
    endif
  catch e
    err = regexprep (e.message, ['^' fn ': '], '');
  end_try_catch
  warning (state);
endfunction

## isequal, and class and size too, down into cells.
function same = same_values (a, b)
  same = strcmp (class (a), class (b)) && isequal (size (a), size (b));
  if (same && iscell (a) && all_double (a) && all_double (b))
    # Many double elements (a mesh's rows): their extents all at once.
    extents = @(c) [cellfun("ndims", c(:)), cellfun("size", c(:), 1), cellfun("size", c(:), 2)];
    same = isequal (extents (a), extents (b)) && isequaln (a, b);
  elseif (same && iscell (a))
    for k = 1:numel (a)
      same = same && same_values (a{k}, b{k});
    endfor
  elseif (same)
    same = isequaln (a, b);
  endif
endfunction

function yes = all_double (c)
  yes = all (cellfun ("isclass", c(:), "double"));
endfunction

here = fileparts (which ("volume_filter"));
work = tempname ();
mkdir (work);
cleanup = onCleanup (@() confirm_recursive_rmdir (false, "local") || rmdir (work, "s"));
for name = {"vertex_adjacency", "item_blank_flags", "item_unit_flags", "string_explode", "text_join"}
  copyfile (fullfile (here, [name{1} ".mex"]), fullfile (work, [name{1} "_mexface.mex"]));
endfor
addpath (work);

ring = 2:32;
fan31 = [ones(31, 1), ring', circshift(ring, -1)'];
mixed = {[], "", "ab", 5, [1 2], single(Inf), int8(3), true, {}, {1}, struct(), NaN, -Inf, ...
         sparse(1), 1 + 2i, zeros(0, 3), 1:1};
## Meshes whose rows fill many of the Octave face's blocks: a closed sphere,
## and a cap of it, with open fans and vertices in no triangle.
[p5, t5] = mesh_icosphere (5);
cap = t5(sum (reshape (p5(t5, 3), [], 3), 2) > 0.5, :);

## {function, outputs, inputs...}
calls = {
  {"vertex_adjacency", 3, 7, [1 2 3; 1 3 4; 1 4 5; 1 5 6; 1 6 7]}
  {"vertex_adjacency", 2, 9, [1 2 3; 1 3 4; 1 4 2; 1 5 6; 1 6 7; 1 7 8; 1 8 5]}
  {"vertex_adjacency", 3, rows(p5), t5}
  {"vertex_adjacency", 3, rows(p5), cap}
  {"vertex_adjacency", 1, 4, zeros(0, 3)}
  {"vertex_adjacency", 0, 4, [1 2 3]}
  {"vertex_adjacency", 1, 32, fan31}
  {"vertex_adjacency", 1, 32, fan31(1:30, :)}
  {"vertex_adjacency", 1, 3}
  {"vertex_adjacency", 4, 3, [1 2 3]}
  {"vertex_adjacency", 1, single(3), [1 2 3]}
  {"vertex_adjacency", 1, 3 + 1i, [1 2 3]}
  {"vertex_adjacency", 1, [3 3], [1 2 3]}
  {"vertex_adjacency", 1, Inf, [1 2 3]}
  {"vertex_adjacency", 1, 2.5, [1 2 3]}
  {"vertex_adjacency", 1, 3, [1 2 3 1]}
  {"vertex_adjacency", 1, 3, sparse([1 2 3])}
  {"vertex_adjacency", 1, 3, [1 2 NaN]}
  {"vertex_adjacency", 1, 3, [1 2 2.5]}
  {"item_blank_flags", 1, mixed}
  {"item_blank_flags", 1, cell(0, 4)}
  {"item_blank_flags", 1, 5}
  {"item_blank_flags", 2, {1}}
  {"item_blank_flags", 1, {1}, {2}}
  {"item_unit_flags", 1, mixed}
  {"item_unit_flags", 1, mixed, "double", true}
  {"item_unit_flags", 1, mixed, "single", true}
  {"item_unit_flags", 1, mixed, "cell", false, "ignored"}
  {"item_unit_flags", 1, mixed, "int8"}
  {"item_unit_flags", 1, mixed, "dbl", [true true]}
  {"item_unit_flags", 1, mixed, ["doub"; "le!!"]}
  {"item_unit_flags", 1, mixed, "", sparse(true)}
  {"item_unit_flags", 1, "abc"}
  {"item_unit_flags", 0}
  {"string_explode", 2, "a,b,,c", ","}
  {"string_explode", 2, "a, b,c", ", ", true, true}
  {"string_explode", 1, "'x,y',z", ",", false, false, true}
  {"string_explode", 2, "", ","}
  {"string_explode", 1, "a\tb"}
  {"string_explode", 1, "a::b:", "::"}
  {"string_explode", 1, "a,b", [","; ";"]}
  {"string_explode", 1, ["ab"; "cd"]}
  {"string_explode", 3, "a"}
  {"string_explode", 1, "a", ",", true, true, true, true}
  {"text_join", 1, {"ab", "c", ""}, "-", true}
  {"text_join", 1, {"ab"; "c"}}
  {"text_join", 1, cell(0, 3), "-"}
  {"text_join", 1, {"ab", ["cd"; "ef"]}, ", "}
  {"text_join", 1, {"ab", 5}}
  {"text_join", 1, {"ab", []}}
  {"text_join", 1, "ab"}
  {"text_join", 2, {"a"}}
};
for i = 1:numel (calls)
  c = calls{i};
  [oct_out, oct_err, oct_warn] = run_face (c{1}, c{1}, c{2}, c(3:end));
  [mex_out, mex_err, mex_warn] = run_face (c{1}, [c{1} "_mexface"], c{2}, c(3:end));
  what = sprintf ("%s, call %d", c{1}, i);
  assert (strcmp (oct_err, mex_err), "%s: messages '%s' and '%s'", what, oct_err, mex_err);
  assert (strcmp (oct_warn, mex_warn), "%s: warnings '%s' and '%s'", what, oct_warn, mex_warn);
  assert (same_values (oct_out, mex_out), "%s: the outputs differ", what);
endfor
disp ("face agreement: ok");
