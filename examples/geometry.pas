unit Geometry;
{ Points, rectangles and the arithmetic on them that the other example
  units build on. Every routine works in integer screen coordinates. }

interface

const
  MaxCoord = 32767;          { The largest coordinate a point may hold }
  MinCoord = -MaxCoord - 1;  { The smallest coordinate a point may hold }

type
  TCoord = MinCoord..MaxCoord;
    { One screen coordinate }
  TSide = (sdInside, sdLeft, sdRight, sdAbove, sdBelow);
    { Where a point lies relative to a rectangle, as #SideOf# tells }
  PPoint = ^TPoint;
    { A point on the heap }
  TPoint = record
    X, Y: TCoord;  { Horizontal and vertical position }
  end;
    { A position on the screen }
  TRect = record
    case Integer of
      0: (A, B: TPoint { top left and bottom right corners });
      1: (Left, Top, Right, Bottom: TCoord);
  end;
    { A rectangle, given by its corners or by its four sides. }
    {#X TPoint RectWidth RectHeight}
  TPointProc = procedure(const P: TPoint);
    { A routine called for every point of an outline }

const
  Origin: TPoint = (X: 0; Y: 0);  { The point (0, 0) }

var
  ClipRect: TRect;  { Drawing outside this rectangle is clipped }

function MakePoint(X, Y: TCoord): TPoint;
  { Makes a #TPoint# of X and Y }
procedure MakeRect(var R: TRect; X1, Y1, X2, Y2: TCoord);
  { Fills R with the given corners, swapped where needed
    so that A is the top left one. }
function RectWidth(const R: TRect): Integer;   { The width of R }
function RectHeight(const R: TRect): Integer;  { The height of R }
function SideOf(const P: TPoint; const R: TRect): TSide;
  { Tells where P lies: }
  {#F}
  {   sdInside          inside R or on its border}
  {   sdLeft..sdBelow   outside R, on that side}
  {#F}
  {#X TSide MakeRect}

implementation

end.
