## Each function with an Octave face is taken as the test run says: its
## NAME.oct from the module folder, where the NAME.mex lies beside it, or
## its NAME.mex when that face is put first on the path. Both print the
## help file.
if (! exist ("marlin_face", "var"))
  marlin_face = ".oct";
endif
here = fileparts (which ("volume_filter"));
faces = dir (fullfile (here, "*.oct"));
assert (numel (faces) >= 5);
for i = 1:numel (faces)
  [~, name] = fileparts (faces(i).name);
  assert (exist (fullfile (here, [name ".mex"]), "file") == 3, "%s has no .mex face", name);
  [~, ~, ext] = fileparts (which (name));
  assert (strcmp (ext, marlin_face), "%s is taken from its %s face", name, ext);
  ## Either face gives the help file's text, in its format.
  [text, format] = get_help_text (name);
  [file_text, file_format] = get_help_text_from_file (fullfile (here, [name ".m"]));
  assert (strcmp (format, file_format) && strcmp (text, file_text),
          "%s: help differs from its help file", name);
endfor
disp ("faces: ok");
