## [p, t] = mesh_icosphere (level): unit icosphere after LEVEL subdivisions,
## triangles counter-clockwise seen from outside (10*4^level + 2 vertices).
function [p, t] = mesh_icosphere (level)
  g = (1 + sqrt (5)) / 2;
  p = [-1 g 0; 1 g 0; -1 -g 0; 1 -g 0; 0 -1 g; 0 1 g; 0 -1 -g; 0 1 -g;
       g 0 -1; g 0 1; -g 0 -1; -g 0 1];
  p = p ./ sqrt (sum (p .^ 2, 2));
  t = [1 12 6; 1 6 2; 1 2 8; 1 8 11; 1 11 12; 2 6 10; 6 12 5; 12 11 3; 11 8 7;
       8 2 9; 4 10 5; 4 5 3; 4 3 7; 4 7 9; 4 9 10; 5 10 6; 3 5 12; 7 3 11;
       9 7 8; 10 9 2];
  for l = 1:level
    n = rows (p);
    T = rows (t);
    e = sort ([t(:, [1 2]); t(:, [2 3]); t(:, [3 1])], 2);
    [u, ~, j] = unique (e, "rows");
    mid = p(u(:, 1), :) + p(u(:, 2), :);
    p = [p; mid ./ sqrt(sum (mid .^ 2, 2))];
    ab = n + j(1:T);
    bc = n + j(T+1:2*T);
    ca = n + j(2*T+1:end);
    t = [t(:, 1) ab ca; t(:, 2) bc ab; t(:, 3) ca bc; ab bc ca];
  endfor
endfunction
