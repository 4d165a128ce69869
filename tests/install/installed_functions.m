## installed_functions (folder): with only the installed folder added,
## volume_filter and flexmask come from it, a special kernel (which calls
## flexmask) works and help prints the help files; a function with an
## Octave face is taken from its NAME.oct, its NAME.mex beside it.
function installed_functions (folder)
  for name = {"volume_filter", "flexmask"}
    assert (strcmp (fileparts (which (name{1})), folder), "%s is not taken from %s", name{1}, folder);
  endfor
  faces = dir (fullfile (folder, "*.oct"));
  assert (numel (faces) >= 5, "the Octave faces are not installed");
  for i = 1:numel (faces)
    [~, name] = fileparts (faces(i).name);
    assert (strcmp (which (name), fullfile (folder, faces(i).name)), "%s is not taken from its .oct", name);
    assert (exist (fullfile (folder, [name ".mex"]), "file") == 3, "%s has no .mex installed", name);
  endfor
  assert (text_join ({"a", "b"}, "-"), "a-b");
  v = zeros (5, 5, 5); v(3, 3, 3) = 2;
  got = volume_filter (v, 66, 0, 1);     # V >= 1, dilated over 7 points
  expected = false (5, 5, 5);
  expected(3, 3, 3) = true;
  expected([2 4], 3, 3) = true; expected(3, [2 4], 3) = true; expected(3, 3, [2 4]) = true;
  assert (got, expected);
  text = evalc ("help volume_filter");
  assert (! isempty (strfind (text, "VOLUME_FILTER")));
  assert (! isempty (strfind (text, "Bad kernel value.")));
  disp ("installed functions: ok");
endfunction
