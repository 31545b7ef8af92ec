# All nodes share one x: the template is scaled by its extent along y.
sub, name=SUB, pins=P;Q
n, name=P, x=0, y=0
n, name=Q, x=0, y=2
n, name=C, x=0, y=-2
s, name=E, node1=P, node2=C
