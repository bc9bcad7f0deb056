#include "render/draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/colour.h"
#include "sim/records.h"

namespace fluid {

int drawpoints(platform::window& w) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POINT_SPRITE);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    const std::int32_t last = lastpoint;
    for (std::int32_t i = 0; i <= last; ++i) {
        const point& p = allpoints[i];
        const colour c = pointcolour(p);
        glColor3f(c.red, c.green, c.blue);
        glVertex2f(p.x, p.y);
    }
    glEnd();
    glDisable(GL_POINT_SPRITE);
    w.present();
    return 0;
}

}  // namespace fluid
