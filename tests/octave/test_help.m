## `help NAME` prints the help file beside each module: volume_filter's and
## flexmask's texts, and a text for every module in the folder.
text = evalc ("help volume_filter");
for part = {"O = volume_filter(V, K, outtype, t)", "outtype", "1  logical", ...
            "erosion by the full 3x3x3 cube", "Invalid threshold value.", "Example"}
  assert (! isempty (strfind (text, part{1})), "volume_filter help lacks '%s'", part{1});
endfor
text = evalc ("help flexmask");
assert (! isempty (strfind (text, "[M, N] = flexmask(...)")));
assert (! isempty (strfind (text, "flexmask: bad selector.")));

here = fileparts (which ("volume_filter"));
modules = dir (fullfile (here, "*.mex"));
assert (numel (modules) >= 2);
for i = 1:numel (modules)
  [~, name] = fileparts (modules(i).name);
  assert (exist (fullfile (here, [name ".m"]), "file") == 2, "%s has no help file", name);
  text = evalc (["help " name]);
  assert (isempty (strfind (text, "is not documented")), "%s is not documented", name);
endfor
disp ("help: ok");
