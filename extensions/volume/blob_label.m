% BLOB_LABEL  Connected clusters of set voxels in a logical volume.
%
%   [cs, cv, l, c] = blob_label(volume)
%   [cs, cv, l, c] = blob_label(volume, k)
%   [cs, cv, l, c] = blob_label(volume, k, m)
%
% Inputs
%   volume  logical 2-D or 3-D array with at least 8 elements.
%   k       connectivity (double, default 2): [1,1.5) 6 face neighbours,
%           [1.5,2.5) 18 face and edge neighbours, [2.5,3.5) all 26,
%           [3.5,4.5) 4 neighbours within the slice, [4.5,5] 8 within the
%           slice (codes 4 and 5 never join voxels of different slices).
%           Any other value, NaN or a non-double k silently means 2.
%   m       minimum cluster size (double, default 1), truncated toward
%           zero; a value below 1 or above half the element count
%           silently means 1.
%
% Outputs (clusters labelled 1..n in the column-major order of their
% first voxel; clusters smaller than m are dropped)
%   cs  1 x n double, the voxel count of each cluster.
%   cv  uint32 array of the volume's size, the label of each voxel, 0
%       outside the kept clusters.
%   l   L x 4 double, one row [x y z label] (1-based) per labelled voxel,
%       in column-major order.
%   c   1 x n cell; cell j is an sj x 3 double of the [x y z] of cluster
%       j's voxels in column-major order.
%   With one output only cs is computed; no label volume is built.
%
% Errors
%   "Bad number of input/output arguments."  no input, or more than 4 outputs
%   "Invalid argument type or dimension."    volume not logical, fewer than
%                                            8 elements or more than 3-D
%   "Error allocating temporary memory", "Error allocating next cluster
%   voxel list.", "Error allocating clustered volume.", "Error creating
%   output argument cs." (also cv, l, c), "Error creating output cell
%   contents in argument c."                 the host is out of memory
%
% Example
%   v = rand(64, 64, 32) > 0.7;
%   [cs, cv] = blob_label(v, 1, 5);   % 6-connected clusters of 5+ voxels
